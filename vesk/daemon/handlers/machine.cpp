/*
 * Answers queries on the machines model under the read lock, so they can run side by side but not
 * during a change. Each handler builds its reply from the model and sends it while it still holds
 * the lock.
 */
#include <tuple>

#include "vesk/daemon/handlers/handlers.h"
#include "vesk/log/log.h"

namespace vesk::daemon::handlers {

Result<> MachineShow(const Call& call, const MachineShowRequest& request) {
  // Comes before the lock, because a reader that waited here while holding it would keep writers
  // out.
  VESK_TRY(call.AwaitRoomForReport());
  const auto machines = call.LockForReading();
  // The lock must outlast the use of this pointer, since a writer could change the machine behind
  // it.
  const auto* machine = VESK_TRY(machines->GetMachine(request.machineid()));
  log::Infof(call.Ctx(), "Retrieving information for machine %s", machine->ID);
  MachineShowResponse reply;
  reply.set_machineinfo(machine->Info(request.full()));
  std::ignore = call.Send(std::move(reply));
  return {};
}

Result<> MachineList(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForReading();
  log::Infof(call.Ctx(), "Retrieving list of machines.");
  MachineListResponse reply;
  reply.set_machinelist(machines->List());
  std::ignore = call.Send(std::move(reply));
  return {};
}

Result<> DumpStates(const Call& call, const Empty& /*request*/) {
  VESK_TRY(call.AwaitRoomForReport());
  const auto machines = call.LockForReading();
  log::Infof(call.Ctx(), "Requesting service states dump");
  DumpStatesResponse reply;
  reply.set_states(machines->MarshalJSON());
  return call.Send(std::move(reply));
}

}  // namespace vesk::daemon::handlers
