#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upgrader/daemon/dry_run_record.h"
#include "upgrader/daemon/file_system_check.h"
#include "upgrader/daemon/pipeline.h"

namespace upgrader::daemon {

/// The requirements check: a dry run of the upgrade against the next release's sources. However it
/// ends, it puts the system back; only the package "flatpak" stays, if it had to be installed.
class Checker : public Pipeline {
 public:
  Checker(UpgradeRequest request, common::Timer& timer)
      : Pipeline(std::move(request), Logger::Kind::kCheck, timer) {}

  common::Task<Signal> run() override;

 private:
  common::Task<Signal> run_checks();
  FileSystemCheck check_space(const char* step);
  Signal checks_passed() const;

  common::Task<> dry_run();
  common::Task<> install_flatpak();
  common::Task<> simulate_applications();
  void process_repos();
  common::Task<> update_repos();
  common::Task<> simulate_packages();
  void summarise(const apt::Dependencies& upgrade, const apt::Report& commit);

  /// Goes on through every error, which it only logs. Answers whether all that the check changed
  /// is back, or left to somebody who has changed it since.
  common::Task<bool> restore();
  /// Once the lists are back, the note of a move is as the check found it.
  void put_back_move_note();
  void restore_error(const Glib::Error& error) const;

  bool has_begun_dry_run_ = false;
  bool has_noted_move_ = false;
  dry_run::Record record_;
  SpaceNeeds needs_;
  std::uint64_t download_total_ = 0;
  std::vector<std::string> removed_packages_;
  std::vector<std::string> removed_source_entries_;
};

/// Undoes what the record of a check that was killed or could not restore names: the source lists
/// that it left in place of the system's, and what its dry run made. The package cache is left as
/// it is. Answers whether all went back; what did not, or was changed since, is logged.
bool restore_after_killed_check();

}  // namespace upgrader::daemon
