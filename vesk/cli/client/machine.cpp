/*
 * Asks the daemon about machines and prints the text it sends back.
 */
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {

Result<> show(const Options& options) {
  MachineShowRequest request;
  // With no argument the id stays unset, so the daemon receives a request that names no machine.
  if (!options.arguments.empty()) request.set_machineid(options.arguments[0]);
  request.set_full(options.full);
  return Print(VESK_TRY(Connection().Ask(rpc::kMachineShow, request)).machineinfo());
}

Result<> list(const Options&) {
  return Print(VESK_TRY(Connection().Ask(rpc::kMachineList)).machinelist());
}

}  // namespace vesk::cli::client
