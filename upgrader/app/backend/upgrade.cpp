#include "upgrader/app/backend/upgrade.h"

#include <optional>

#include "upgrader/app/backend/error_log.h"
#include "upgrader/common/log.h"

namespace upgrader::backend {

using common::Task;

Upgrade::Upgrade(Services& services, UpgradeOption option,
                 const UpgradeInstructionsResponse& response)
    : services_(services),
      option_(std::move(option)),
      request_{.attempt_id = response.upgrade_attempt_id,
               .from_version_code = services.version.from_version_code(),
               .instructions = response.instructions},
      restart_required_(response.restart_required),
      reporter_(services.http, services.timer, request_.attempt_id) {}

template <typename Answer>
Task<> Upgrade::operate(Task<Answer> operation, sigc::signal<void()>& failed) {
  outcome_ = {};
  if (!co_await services_.upgrade_permission.ensure()) co_return authentication_failed.emit();

  std::optional<Answer> answer;
  running_ = true;
  try {
    answer = co_await operation;
  } catch (const Glib::Error& error) {
    common::log_critical(error);
    outcome_ = {.finished = true, .with_errors = true, .error_info = error.what()};
  }
  running_ = false;

  if (!answer) co_return failed.emit();
  co_await std::visit([this](const auto& which) { return this->conclude(which); }, *answer);
}

Task<> Upgrade::run_checks() { return operate(check_in_daemon(), checks_error); }

Task<> Upgrade::run() { return operate(run_in_daemon(), upgrade_failed); }

Task<ChecksAnswer> Upgrade::check_in_daemon() {
  UpgradeDaemon daemon;
  co_return co_await daemon.upgrade_run_checks(request_);
}

Task<RunAnswer> Upgrade::run_in_daemon() {
  UpgradeDaemon daemon;
  services_.inhibitor.inhibit();
  co_return co_await daemon.upgrade_run(request_, progress_changed.make_slot(),
                                        progress_point_updated.make_slot());
}

Task<> Upgrade::conclude(const ReadOnly& answer) { co_return read_only.emit(answer); }

Task<> Upgrade::conclude(const SpaceNeeded& answer) { co_return space_needed.emit(answer); }

Task<> Upgrade::conclude(const ChecksError& answer) {
  co_await finish_with_errors(answer.log_path);
  checks_error.emit();
}

Task<> Upgrade::conclude(const ChecksPassed& answer) {
  progress_points_ = answer.progress_points;
  co_return checks_passed.emit(answer);
}

Task<> Upgrade::conclude(const UpgradeFailed& answer) {
  co_await finish_with_errors(answer.log_path);
  upgrade_failed.emit();
}

Task<> Upgrade::conclude(const UpgradeComplete& answer) {
  restart_required_ = answer.restart_required;
  if (answer.with_errors) {
    co_await finish_with_errors(answer.log_path);
  } else {
    outcome_.finished = true;
    // At once, since a restart ends the application without its closing report.
    tasks_.spawn(reporter_.report_succeeded());
  }
  upgrade_complete.emit();
}

Task<> Upgrade::finish_with_errors(const std::string& log_path) {
  outcome_ = {.finished = true, .with_errors = true};
  outcome_.error_info = co_await read_error_log(log_path);
}

Task<> Upgrade::report_status() {
  if (reporter_.reported()) co_return;
  if (!outcome_.finished) {
    co_await reporter_.report_cancelled();
  } else if (outcome_.with_errors) {
    co_await reporter_.report_error(outcome_.error_reporting_allowed ? outcome_.error_info : "");
  } else {
    co_await reporter_.report_succeeded();
  }
}

}  // namespace upgrader::backend
