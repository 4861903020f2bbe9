/*
 * Turns the service commands and version into calls to the daemon. Most only report success or
 * failure; the others print a reply or a fixed line.
 */
#include <algorithm>

#include "vesk/base/text.h"
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {

Result<> daemonStop(const Options&) { return Connection().Tell(rpc::kDaemonStop); }

Result<> dumpService(const Options&) {
  VESK_TRY(Print(VESK_TRY(Connection().Ask(rpc::kDumpStates)).states()));
  return Print("\n");
}

Result<> loggingLevel(const Options& options) {
  const auto level = VESK_TRY(Wrap(ParseInteger<std::int64_t>(options.arguments[0]),
                                   "logging level must be an integer: %v"));
  LoggingLevelRequest request;
  // The level is parsed as 64 bits and clamped to what 32 bits hold, so 5000000000 is sent as
  // 2147483647 instead of wrapping round.
  request.set_logginglevel(std::clamp<std::int64_t>(level, INT32_MIN, INT32_MAX));
  return Connection().Tell(rpc::kLoggingLevel, request);
}

Result<> refresh(const Options&) { return Connection().Tell(rpc::kRefresh); }

Result<> reloadConfig(const Options&) { return Connection().Tell(rpc::kReload); }

Result<> gc(const Options& options) {
  GCRequest request;
  request.set_all(options.all);
  return Connection().Tell(rpc::kGC, request);
}

Result<> daemonStatus(const Options&) {
  // OK is printed only if this call succeeds.
  VESK_TRY(Connection().Tell(rpc::kStatus));
  return Print("OK\n");
}

Result<> getVersion(const Options&) {
  // The client's version comes first, so it is shown even when the daemon can't be reached.
  VESK_TRY(Print(Translatef("veskctl\t%s", config::ProgramVersion) + "\n"));
  const VersionResponse reply = VESK_TRY(Connection().Ask(rpc::kVersion));
  return Print(Translatef("veskd\t%s", reply.version()) + "\n");
}

}  // namespace vesk::cli::client
