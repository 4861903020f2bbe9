#include <algorithm>

#include "vesk/base/text.h"
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {

Result<> DaemonStop(const Options&) { return Connection().Tell(rpc::kDaemonStop); }

Result<> DumpService(const Options&) {
  VESK_TRY(Print(VESK_TRY(Connection().Ask(rpc::kDumpStates)).states()));
  return Print("\n");
}

Result<> LoggingLevel(const Options& options) {
  const auto level = VESK_TRY(Wrap(ParseInteger<std::int64_t>(options.arguments[0]),
                                   "logging level must be an integer: %v"));
  LoggingLevelRequest request;
  request.set_logginglevel(std::clamp<std::int64_t>(level, INT32_MIN, INT32_MAX));
  return Connection().Tell(rpc::kLoggingLevel, request);
}

Result<> Refresh(const Options&) { return Connection().Tell(rpc::kRefresh); }

Result<> ReloadConfig(const Options&) { return Connection().Tell(rpc::kReload); }

Result<> GC(const Options& options) {
  GCRequest request;
  request.set_all(options.all);
  return Connection().Tell(rpc::kGC, request);
}

Result<> DaemonStatus(const Options&) {
  VESK_TRY(Connection().Tell(rpc::kStatus));
  return Print("OK\n");
}

Result<> GetVersion(const Options&) {
  VESK_TRY(Print(Translatef("veskctl\t%s", config::ProgramVersion) + "\n"));
  const VersionResponse reply = VESK_TRY(Connection().Ask(rpc::kVersion));
  return Print(Translatef("veskd\t%s", reply.version()) + "\n");
}

}  // namespace vesk::cli::client
