#pragma once

#include <string>

#include "upgrader/app/backend/http_client.h"
#include "upgrader/common/task.h"
#include "upgrader/common/timer.h"

namespace upgrader::backend {

/// Tells the web service how one attempt ended. A failed report is logged and repeated, out of one
/// budget of repeats for the whole attempt; when that is spent it is given up in silence.
class StatusReporter {
 public:
  StatusReporter(HttpClient& http, common::Timer& timer, std::string attempt_id);

  /// Whether the service has accepted any report of this attempt.
  bool reported() const { return reported_; }

  common::Task<> report_succeeded() { return report("done", ""); }
  common::Task<> report_cancelled() { return report("cancelled", ""); }
  common::Task<> report_error(std::string information) {
    return report("error", std::move(information));
  }

 private:
  common::Task<> report(std::string status, std::string error_information);
  common::Task<> send_once(const std::string& status, const std::string& error_information);

  HttpClient& http_;
  common::Timer& timer_;
  const std::string attempt_id_;
  bool reported_ = false;
  int repeats_left_ = 5;
};

}  // namespace upgrader::backend
