#pragma once

#include <giomm/dbusconnection.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "upgrader/common/event.h"
#include "upgrader/common/progress.h"
#include "upgrader/common/space_needed_info.h"
#include "upgrader/common/variant.h"

namespace upgrader::backend {

/// What the daemon is told for a requirements check, and again for the run.
struct UpgradeRequest {
  std::string attempt_id;
  std::string from_version_code;
  std::string instructions;
};

/// The ends of a requirements check, each the arguments of the daemon's signal of that name.
struct ReadOnly {
  std::vector<std::string> paths;
};

struct SpaceNeeded {
  std::vector<common::SpaceNeededInfo> infos;
  std::string home_partition_path;
};

struct ChecksError {
  std::string log_path;
};

struct ChecksPassed {
  std::vector<common::ProgressPoint> progress_points;
  std::uint64_t download_size = 0;
  std::vector<std::string> removed_packages;
  std::vector<std::string> removed_repos;
};

using ChecksAnswer = std::variant<ReadOnly, SpaceNeeded, ChecksError, ChecksPassed>;

/// The ends of a run, in the same way.
struct UpgradeFailed {
  std::string log_path;
};

struct UpgradeComplete {
  bool restart_required = false;
  bool with_errors = false;
  std::string log_path;
};

using RunAnswer = std::variant<UpgradeFailed, UpgradeComplete>;

/// One operation of the upgrade daemon, which the bus starts when needed. Each blocks for the
/// method's reply, then awaits the signal that ends it. It throws when the call fails, and when the
/// daemon leaves the bus without that signal.
class UpgradeDaemon {
 public:
  /// Throws when there is no system bus.
  UpgradeDaemon();
  UpgradeDaemon(const UpgradeDaemon&) = delete;
  UpgradeDaemon& operator=(const UpgradeDaemon&) = delete;
  ~UpgradeDaemon();

  /// Whether the upgrader itself has to be updated first.
  common::Task<bool> check_has_updates();
  common::Task<ChecksAnswer> upgrade_run_checks(const UpgradeRequest& request);
  common::Task<RunAnswer> upgrade_run(
      const UpgradeRequest& request, std::function<void(double)> on_progress,
      std::function<void(common::ProgressPoint, common::ProgressStatus)> on_point);

 private:
  template <typename... Arguments, typename Handler>
  void on(const char* signal, Handler handler);
  template <typename Record, typename... Arguments, typename Answer>
  void ends_with(const char* signal, common::Event<Answer> answer);
  template <typename Answer>
  common::Task<Answer> operate(const char* method, common::Variant arguments,
                               common::Event<Answer> answer);
  void call(const char* method, const common::Variant& arguments);
  void dispatch(const std::string& sender, const std::string& signal, GVariant* arguments) const;

  Glib::RefPtr<Gio::DBus::Connection> bus_;
  std::map<std::string, std::function<void(GVariant*)>> handlers_;
  std::string instance_;  ///< The unique name of the daemon that accepted the call.
  guint subscription_ = 0;
  guint watch_ = 0;
};

}  // namespace upgrader::backend
