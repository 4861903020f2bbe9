/*
 * Creates and removes system and user states, and collects garbage, with the model locked for
 * writing. A save sends back the name that the model returned; a removal sends no message but may
 * end in a status that asks for confirmation. The boot menu follows the system states: on request
 * after a save, and without asking after a removal that was no dry run. Changes to user states
 * leave it alone.
 */
#include <tuple>

#include "vesk/daemon/handlers/handlers.h"
#include "vesk/log/log.h"
#include "vesk/rpc/status.h"

namespace vesk::daemon::handlers {
namespace {

void sendStateName(const Call& call, std::string name) {
  CreateSaveStateResponse reply;
  reply.set_statename(std::move(name));
  std::ignore = call.Send(std::move(reply));
}

// A given name wins over autosave: a named autosave is logged like any other named save, and only
// an unnamed one goes through RemotePrintln.
void announceSystemSave(const Context& ctx, const SaveSystemStateRequest& request) {
  if (!request.statename().empty()) {
    log::Infof(ctx, "Requesting to save current system state %q", request.statename());
  } else if (request.autosave()) {
    log::RemotePrintln(ctx, i18n::Translate("Requesting to save current system state"));
  } else {
    log::Infof(ctx, "Requesting to save current system state");
  }
}

/// Turns the model's wish for confirmation into the status that makes the client ask.
Result<> askingIfNeeded(Result<> removed) {
  if (removed) return {};
  // The handlers wrap the error before they pass it in, so As has to find the model's type beneath
  // their prefix.
  const auto* needed = removed.error().As<machines::ErrStateRemovalNeedsConfirmation>();
  if (needed == nullptr) return removed;
  // A new error made from needed->s alone, so the question reaches the client without the
  // "couldn't remove" prefix.
  return Error(needed->s).WithKind(rpc::UserConfirmationNeeded{needed->s});
}

}  // namespace

Result<> SaveSystemState(const Call& call, const SaveSystemStateRequest& request) {
  const Context& ctx = call.Ctx();
  const auto machines = call.LockForWriting();
  // A skipped autosave counts as a success, but the caller gets no state name.
  if (request.autosave() && !machines->CurrentIsVesk()) return {};

  announceSystemSave(ctx, request);
  auto name = VESK_TRY(Wrap(machines->CreateSystemSnapshot(ctx, request.statename()),
                            "couldn't save system state: "));
  // The snapshot exists by now and nothing here takes it back: if the menu fails, the caller gets
  // that error and no name.
  if (request.updatebootmenu()) VESK_TRY(updateBootMenu(ctx));
  sendStateName(call, std::move(name));
  return {};
}

Result<> SaveUserState(const Call& call, const SaveUserStateRequest& request) {
  const Context& ctx = call.Ctx();
  const std::string& user = request.username();
  const auto machines = call.LockForWriting();
  if (request.statename().empty()) {
    log::Infof(ctx, "Requesting to save state for user %q", user);
  } else {
    log::Infof(ctx, "Requesting to save state %q for user %q", request.statename(), user);
  }

  auto name = VESK_TRY(Wrap(machines->CreateUserSnapshot(ctx, user, request.statename()),
                            "couldn't save state for user %q: ", user));
  sendStateName(call, std::move(name));
  return {};
}

Result<> RemoveSystemState(const Call& call, const RemoveSystemStateRequest& request) {
  const Context& ctx = call.Ctx();
  const std::string& name = request.statename();
  const auto machines = call.LockForWriting();
  if (name.empty()) return Fail("System state name is required");

  log::Infof(ctx, "Requesting to remove system state %q", name);
  auto removed = machines->RemoveState(ctx, name, "", request.force(), request.dryrun());
  // A needed confirmation is an error too and returns here, so the menu is rebuilt only after the
  // model has reported success.
  VESK_TRY(askingIfNeeded(Wrap(std::move(removed), "couldn't remove system state %s: ", name)));
  // A dry run must not reach the generator, which would rewrite the real menu.
  if (request.dryrun()) return {};
  return updateBootMenu(ctx);
}

// Works like RemoveSystemState, but hands the user to the model and ends without a menu update.
// The route has authorized the call for this same username().
Result<> RemoveUserState(const Call& call, const RemoveUserStateRequest& request) {
  const Context& ctx = call.Ctx();
  const std::string& name = request.statename();
  const std::string& user = request.username();
  const auto machines = call.LockForWriting();
  if (name.empty()) return Fail("State name is required");

  log::Infof(ctx, "Requesting to remove user state %q for user %s", name, user);
  auto removed = machines->RemoveState(ctx, name, user, request.force(), request.dryrun());
  return askingIfNeeded(Wrap(std::move(removed), "couldn't remove user state %s: ", name));
}

// The temporary lock lives to the end of the return statement and so covers the whole collection.
// The log line comes first, so it appears even while the call still waits for the lock.
Result<> GC(const Call& call, const GCRequest& request) {
  log::Infof(call.Ctx(), "Requesting vesk daemon to garbage collect");
  return call.LockForWriting()->GC(call.Ctx(), request.all());
}

}  // namespace vesk::daemon::handlers
