/*
 * Carries out the boot commands by calls to the daemon; two of them can also report whether
 * anything changed.
 */
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {
namespace {

// Reply is deduced from the method and must offer changed(). A failed call returns before the
// marker is printed, so a marker means that the daemon answered.
template <class Reply>
Result<> changeBoot(rpc::Method<Empty, Reply> method, const Options& options) {
  const bool changed = VESK_TRY(Connection().Ask(method)).changed();
  return options.print_changes ? PrintBootMarker(changed) : Result<>();
}

}  // namespace

Result<> bootPrepare(const Options& options) { return changeBoot(rpc::kPrepareBoot, options); }

Result<> bootCommit(const Options& options) { return changeBoot(rpc::kCommitBoot, options); }

Result<> updateBootMenu(const Options& options) {
  UpdateBootMenuRequest request;
  request.set_auto_(options.automatic);
  return Connection().Tell(rpc::kUpdateBootMenu, request);
}

Result<> updateLastUsed(const Options&) { return Connection().Tell(rpc::kUpdateLastUsed); }

}  // namespace vesk::cli::client
