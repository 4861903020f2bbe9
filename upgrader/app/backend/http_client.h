#pragma once

#include <optional>
#include <string>

#include "upgrader/app/backend/http_responses.h"
#include "upgrader/common/owned.h"
#include "upgrader/common/task.h"

using SoupSession = struct _SoupSession;

namespace upgrader::backend {

/// The upgrade web service. A request throws when it fails in transport or its reply is not JSON,
/// and gives nothing when the reply holds no record. The HTTP status plays no part.
class HttpClient {
 public:
  HttpClient();
  virtual ~HttpClient() = default;

  common::Task<std::optional<UpgradeOptionsResponse>> get_upgrade_options(
      std::string from_version_code);
  common::Task<std::optional<UpgradeInstructionsResponse>> get_upgrade_instructions(
      std::string from_version_code, UpgradeOption option);
  common::Task<std::optional<ReportUpgradeResponse>> report_upgrade(std::string attempt_id,
                                                                    std::string status,
                                                                    std::string error_information);

 private:
  /// Posts the encoded form, or without one gets the path, and gives the reply's body.
  virtual common::Task<std::string> fetch(std::string path, std::optional<std::string> form);

  common::Object<SoupSession> session_;
};

}  // namespace upgrader::backend
