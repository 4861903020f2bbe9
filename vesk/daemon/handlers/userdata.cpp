/*
 * Passes changes to users' home datasets on to the model, one model call for each handler, under
 * the write lock. No handler sends a message: success or the wrapped error is the whole answer.
 */
#include "vesk/daemon/handlers/handlers.h"
#include "vesk/log/log.h"

namespace vesk::daemon::handlers {

Result<> CreateUserData(const Call& call, const CreateUserDataRequest& request) {
  // The const applies to the guard, not to the model, which can still be changed through it. The
  // lock is held until the handler returns.
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Create user dataset for %q on %q", request.user(), request.homepath());
  return Wrap(machines->CreateUserData(call.Ctx(), request.user(), request.homepath()),
              "couldn't create userdataset for %q: ", request.homepath());
}

Result<> ChangeHomeOnUserData(const Call& call, const ChangeHomeOnUserDataRequest& request) {
  const auto machines = call.LockForWriting();
  // Logged before the change, so both paths are on record even if it fails.
  log::Infof(call.Ctx(), "Rename home user dataset from %q to %q", request.home(),
             request.newhome());
  return Wrap(machines->ChangeHomeOnUserData(call.Ctx(), request.home(), request.newhome()),
              "couldn't change home userdataset for %q: ", request.home());
}

Result<> DissociateUser(const Call& call, const DissociateUserRequest& request) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Dissociate user %q", request.user());
  return Wrap(machines->DissociateUser(call.Ctx(), request.user(), request.removehome()),
              "couldn't dissociate user %q: ", request.user());
}

}  // namespace vesk::daemon::handlers
