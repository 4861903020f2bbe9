#include <pwd.h>
#include <unistd.h>

#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/confirmation.h"
#include "vesk/cli/client/connection.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {
namespace {

Result<> checkOneOwner(const Options& options) {
  if (!options.system || options.user.empty()) return {};
  return Fail("you can't provide system and user flags at the same time");
}

/// The user whose state it is: the one named, or else the one who runs the command.
Result<std::string> owner(const Options& options) {
  if (!options.user.empty()) return options.user;
  if (const passwd* account = getpwuid(getuid())) return account->pw_name;
  return Fail(Untranslated("Couldn’t determine current user name: %v"),
              Sprintf("unknown user id %d", getuid()));
}

Result<CreateSaveStateResponse> save(const Options& options) {
  const std::string name = options.arguments.empty() ? "" : options.arguments[0];
  if (options.system) {
    SaveSystemStateRequest request;
    request.set_statename(name);
    request.set_updatebootmenu(!options.no_update_bootmenu);
    request.set_autosave(options.automatic);
    return Connection().Ask(rpc::kSaveSystemState, request);
  }
  SaveUserStateRequest request;
  request.set_username(VESK_TRY(owner(options)));
  request.set_statename(name);
  return Connection().Ask(rpc::kSaveUserState, request);
}

/// Asks for the removal and, if the daemon wants it confirmed and the user does so, insists. A dry
/// run asks nothing: it shows what would need confirming, then all that would go.
template <class Request>
Result<> remove(rpc::Method<Request, LogResponse> method, Request request, const Options& options) {
  request.set_statename(options.arguments[0]);
  request.set_force(options.force);
  request.set_dryrun(options.dry_run);
  for (const Connection daemon;; request.set_force(true)) {
    Result<> removed = daemon.Tell(method, request);
    const auto* needed = removed ? nullptr : removed.error().As<rpc::UserConfirmationNeeded>();
    if (needed == nullptr) return removed;
    if (options.dry_run) {
      const std::string& text = needed->explanation;
      VESK_TRY(Print(text.ends_with('\n') ? text : text + '\n'));
    } else if (!VESK_TRY(Confirm(needed->explanation))) {
      return {};
    }
  }
}

}  // namespace

Result<> saveState(const Options& options) {
  VESK_TRY(checkOneOwner(options));
  if (options.no_update_bootmenu && !options.system) {
    return Fail("you can't provide no-update-bootmenu option on user state save");
  }
  // An automatic request on a machine that is not managed succeeds without saving anything.
  const std::string saved = VESK_TRY(save(options)).statename();
  return saved.empty() ? Result<>() : Print(Translatef("Successfully saved as %q\n", saved));
}

Result<> removeState(const Options& options) {
  VESK_TRY(checkOneOwner(options));
  if (options.arguments.size() != 1) {
    return Fail("one and only one state to delete should be provided");
  }
  if (options.system) return remove(rpc::kRemoveSystemState, {}, options);
  RemoveUserStateRequest request;
  request.set_username(VESK_TRY(owner(options)));
  return remove(rpc::kRemoveUserState, request, options);
}

}  // namespace vesk::cli::client
