#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upgrader/common/task.h"
#include "upgrader/common/timer.h"
#include "upgrader/common/variant.h"
#include "upgrader/daemon/apt/package_lists.h"
#include "upgrader/daemon/instructions.h"

namespace upgrader::daemon::apt {

/// What the service announced about a transaction.
struct Report {
  Dependencies dependencies;
  std::int64_t space_required = 0;  ///< In bytes; negative when the transaction frees space.
  std::int64_t download_required = 0;
};

/// What a caller may follow while a transaction is under way.
struct Observer {
  std::function<void()> retrying = [] {};
  /// From 0 to 1, which only a run that succeeded reaches.
  std::function<void(double)> progress_changed = [](double) {};
  std::function<void(const std::string&, GVariant*)> property_changed = [](const auto&, auto*) {};
};

/// One piece of work for the package service. Nothing is sent until it is simulated or run.
///
/// A call that times out and a download that fails are tried again, as a new transaction of the
/// service, while the retries last. Any other failure, and the last of those, is thrown.
class Transaction {
 public:
  static Transaction update();
  static Transaction upgrade();
  static Transaction dist_upgrade();
  static Transaction clean();
  static Transaction commit(const CommitPackagesList& packages);
  /// These three throw when there is no package, or when the line is no repository.
  static Transaction install(const std::vector<std::string>& packages);
  static Transaction remove(const std::vector<std::string>& packages);
  static Transaction add_repo(const AptRepository& repository);

  /// How many times a failure that is worth it is tried again; 10 unless set.
  void set_retries(int retries) { retries_ = retries; }

  common::Task<Report> simulate(common::Timer& timer, Observer observer = {}) const;
  /// A configuration file that the user has changed is replaced by the package's.
  common::Task<Report> run(common::Timer& timer, Observer observer = {}) const;

 private:
  enum class Mode : std::uint8_t { kSimulate, kRun };

  Transaction(const char* method, common::Variant arguments)
      : method_(method), arguments_(std::move(arguments)) {}

  common::Task<Report> carry_out(Mode mode, common::Timer& timer, Observer observer) const;

  const char* method_;
  common::Variant arguments_;
  int retries_ = 10;
};

}  // namespace upgrader::daemon::apt
