/*
 * Takes the boot-related calls to the machines model: each handler locks the model for writing,
 * logs and calls it, and sends a reply where there is a result to tell. A commit that changed
 * something and a request for the menu both end in updateBootMenu, under the lock they already
 * hold.
 */
#include <tuple>

#include "vesk/daemon/command.h"
#include "vesk/daemon/handlers/handlers.h"
#include "vesk/log/log.h"

namespace vesk::daemon::handlers {

Result<> PrepareBoot(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Prepare current boot state");
  PrepareBootResponse reply;
  reply.set_changed(VESK_TRY(Wrap(machines->EnsureBoot(call.Ctx()), "couldn't ensure boot: ")));
  std::ignore = call.Send(std::move(reply));
  return {};
}

// The reply goes out before the menu is rebuilt, so a caller can receive changed = true and still
// see the call fail because the generator did.
Result<> CommitBoot(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Commit current boot state");
  const bool changed = VESK_TRY(Wrap(machines->Commit(call.Ctx()), "couldn't commit: "));
  CommitBootResponse reply;
  reply.set_changed(changed);
  std::ignore = call.Send(std::move(reply));
  if (!changed) return {};
  return updateBootMenu(call.Ctx());
}

Result<> UpdateBootMenu(const Call& call, const UpdateBootMenuRequest& request) {
  const auto machines = call.LockForWriting();
  // An automatic request succeeds without touching the menu if CurrentIsVesk() is false; any other
  // request goes on regardless.
  if (request.auto_() && !machines->CurrentIsVesk()) return {};
  log::Infof(call.Ctx(), "Updating system boot menu");
  return updateBootMenu(call.Ctx());
}

Result<> UpdateLastUsed(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Updating last used timestamp");
  return machines->UpdateLastUsed(call.Ctx());
}

// Takes no lock itself: the request lock is not recursive, and the handlers that call this already
// hold it.
Result<> updateBootMenu(const Context& ctx) {
  constexpr const char* kGenerator = "update-grub";
  log::RemotePrintln(ctx, i18n::Translate("VEsk is adding automatic system snapshot to GRUB menu"));
  // It runs to its end even if the caller goes away: the menu must match the states.
  return Wrap(RunCommand(kGenerator, [&](std::string_view output) { log::Debug(ctx, output); }),
              "%q returned an error: ", kGenerator);
}

}  // namespace vesk::daemon::handlers
