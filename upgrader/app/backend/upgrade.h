#pragma once

#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "upgrader/app/backend/services.h"
#include "upgrader/app/backend/status_reporter.h"
#include "upgrader/app/backend/upgrade_daemon.h"

namespace upgrader::backend {

/// One upgrade attempt, from its instructions to its report. It has the daemon check and run the
/// upgrade, keeps the outcome, and announces it by exactly one of the signals, as its last act.
class Upgrade {
 public:
  /// The response must be one that `can_start_attempt`.
  Upgrade(Services& services, UpgradeOption option, const UpgradeInstructionsResponse& response);

  const std::string& name() const { return option_.name; }
  bool is_beta() const { return option_.beta; }
  bool restart_required() const { return restart_required_; }
  /// Whether the daemon is at work on this attempt.
  bool is_running() const { return running_; }
  bool with_errors() const { return outcome_.with_errors; }
  /// The stages that the run will walk, once the requirements check has passed.
  const std::vector<common::ProgressPoint>& progress_points() const { return progress_points_; }

  /// The daemon's log of an operation that had errors, or why the call to it failed.
  const std::string& error_info() const { return outcome_.error_info; }
  bool has_error_info() const { return !error_info().empty(); }
  /// Records the user's consent. Without it the error information never leaves the machine.
  void allow_error_reporting() { outcome_.error_reporting_allowed = true; }

  common::Task<> run_checks();
  /// Takes the session's inhibition, and leaves ending it to whoever ends the application.
  common::Task<> run();

  /// Reports the attempt as cancelled.
  common::Task<> cancel() { return reporter_.report_cancelled(); }
  /// Reports where the attempt stands, unless the web service has been told already.
  common::Task<> report_status();

  sigc::signal<void()> authentication_failed;

  sigc::signal<void(const ReadOnly&)> read_only;
  sigc::signal<void(const SpaceNeeded&)> space_needed;
  sigc::signal<void()> checks_error;
  sigc::signal<void(const ChecksPassed&)> checks_passed;

  sigc::signal<void(double)> progress_changed;
  sigc::signal<void(common::ProgressPoint, common::ProgressStatus)> progress_point_updated;
  sigc::signal<void()> upgrade_failed;
  sigc::signal<void()> upgrade_complete;

 private:
  /// How the last check or run ended. A check that leaves the user a way on is not finished.
  struct Outcome {
    bool finished = false;
    bool with_errors = false;
    std::string error_info;
    bool error_reporting_allowed = false;
  };

  template <typename Answer>
  common::Task<> operate(common::Task<Answer> operation, sigc::signal<void()>& failed);
  common::Task<ChecksAnswer> check_in_daemon();
  common::Task<RunAnswer> run_in_daemon();

  common::Task<> conclude(const ReadOnly& answer);
  common::Task<> conclude(const SpaceNeeded& answer);
  common::Task<> conclude(const ChecksError& answer);
  common::Task<> conclude(const ChecksPassed& answer);
  common::Task<> conclude(const UpgradeFailed& answer);
  common::Task<> conclude(const UpgradeComplete& answer);
  common::Task<> finish_with_errors(const std::string& log_path);

  Services& services_;
  const UpgradeOption option_;
  const UpgradeRequest request_;
  bool restart_required_;
  bool running_ = false;
  Outcome outcome_;
  std::vector<common::ProgressPoint> progress_points_;
  StatusReporter reporter_;
  common::TaskScope tasks_;
};

}  // namespace upgrader::backend
