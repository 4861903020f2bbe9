#pragma once

#include <optional>
#include <string>

#include "upgrader/app/backend/upgrade_option.h"

/// The web service's replies. Each `parse` throws for a body that is not JSON, and gives nothing
/// for one that holds no object. A member that is absent or of the wrong type keeps its default.
namespace upgrader::backend {

struct UpgradeOptionsResponse {
  bool success = false;
  UpgradeOptions upgrades;  ///< Empty if any element of the reply's list is no object.

  static std::optional<UpgradeOptionsResponse> parse(const std::string& body);
};

struct UpgradeInstructionsResponse {
  bool success = false;
  std::string upgrade_attempt_id;
  std::string instructions;  ///< The document as indented JSON text; empty if it is no object.
  bool restart_required = false;

  bool can_start_attempt() const {
    return success && !upgrade_attempt_id.empty() && !instructions.empty();
  }

  static std::optional<UpgradeInstructionsResponse> parse(const std::string& body);
};

struct ReportUpgradeResponse {
  bool success = false;
  std::string error;

  static std::optional<ReportUpgradeResponse> parse(const std::string& body);
};

}  // namespace upgrader::backend
