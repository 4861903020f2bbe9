#include "upgrader/app/backend/status_reporter.h"

#include <glibmm/error.h>

#include "upgrader/common/log.h"

namespace upgrader::backend {

using common::Task;

constexpr std::chrono::milliseconds kRepeatDelay{5000};

StatusReporter::StatusReporter(HttpClient& http, common::Timer& timer, std::string attempt_id)
    : http_(http), timer_(timer), attempt_id_(std::move(attempt_id)) {}

Task<> StatusReporter::report(std::string status, std::string error_information) {
  co_await send_once(status, error_information);
  while (!reported_ && repeats_left_ > 0) {
    --repeats_left_;
    co_await timer_.nap(kRepeatDelay);
    co_await send_once(status, error_information);
  }
}

Task<> StatusReporter::send_once(const std::string& status, const std::string& error_information) {
  try {
    const auto response = co_await http_.report_upgrade(attempt_id_, status, error_information);
    if (!response) {
      common::log_warning("Report upgrade error: response was null");
    } else if (!response->success) {
      common::log_warning(response->error);
    } else {
      reported_ = true;
    }
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace upgrader::backend
