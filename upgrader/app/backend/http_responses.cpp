/*
 * Turns the bodies of the web service's replies into typed records, reading their members by name.
 * Each parse gives nothing when no record is found in the body, and catches no exception, so
 * errors from the JSON parser reach the caller.
 */
#include "upgrader/app/backend/http_responses.h"

#include "upgrader/common/json_members.h"

namespace upgrader::backend {
namespace {

using common::JsonMembers;

UpgradeOption read_option(const JsonMembers& option) {
  // The parser lets an escape spell bytes that are not UTF-8, which no label can show.
  const std::string name = option.text("name");
  return {.code = option.text("code"),
          .name = common::take_string(g_utf8_make_valid(name.c_str(), -1)),
          .minimal = option.flag_or_number("minimal"),
          .beta = option.flag_or_number("beta")};
}

}  // namespace

std::optional<UpgradeOptionsResponse> UpgradeOptionsResponse::parse(const std::string& body) {
  const auto reply = JsonMembers::parse(body);
  if (!reply) return std::nullopt;
  // A reply that reports failure still gives a record, so the caller has to test `success` as well
  // as the optional.
  return UpgradeOptionsResponse{.success = reply->flag_or_number("success"),
                                .upgrades = reply->records("upgrades", read_option)};
}

std::optional<UpgradeInstructionsResponse> UpgradeInstructionsResponse::parse(
    const std::string& body) {
  const auto reply = JsonMembers::parse(body);
  if (!reply) return std::nullopt;
  const auto document = reply->object("instructions");
  return UpgradeInstructionsResponse{
      .success = reply->flag_or_number("success"),
      .upgrade_attempt_id = reply->text("upgradeAttemptID"),
      .instructions = document ? document->to_json() : "",
      .restart_required = document && document->flag_or_number("restartRequired")};
}

std::optional<ReportUpgradeResponse> ReportUpgradeResponse::parse(const std::string& body) {
  const auto reply = JsonMembers::parse(body);
  if (!reply) return std::nullopt;
  return ReportUpgradeResponse{.success = reply->flag_or_number("success"),
                               .error = reply->text("error")};
}

}  // namespace upgrader::backend
