/*
 * Decides whether the peer of a request may perform an action. The peer's credentials come from
 * the context; root and the always allowed action are settled here, and the rest becomes a subject
 * and an action id for the authorizer's `authority`, by default polkit. A step that fails ends the
 * check with an error, so access is granted only by reaching a successful return.
 */
#include "vesk/authorizer/authorizer.h"

#include <fcntl.h>
#include <pwd.h>

#include <cerrno>
#include <vector>

#include "vesk/authorizer/process.h"
#include "vesk/base/file.h"
#include "vesk/log/log.h"

namespace vesk::authorizer {
namespace {

// kAlwaysAllowed has no id and ends the process here, so isAllowed must return before it asks for
// one.
const char* polkitAction(Action action, bool on_self) {
  switch (action) {
    case Action::kSystemList:
      return "com.morvex.vesk.system-list";
    case Action::kSystemWrite:
      return "com.morvex.vesk.system-write";
    case Action::kManageService:
      return "com.morvex.vesk.manage-service";
    case Action::kUserWrite:
      return on_self ? "com.morvex.vesk.user-write-self" : "com.morvex.vesk.user-write-others";
    case Action::kAlwaysAllowed:
      break;
  }
  Fatal("not a polkit action");
}

Result<uid_t> targetUid(const Authorizer& authorizer, const Context& ctx) {
  const auto* user = ctx.Get<OnUser>();
  if (user == nullptr) {
    return Fail("Request to act on user dataset should have a user name attached");
  }
  return Wrap(authorizer.userLookup(user->name), "Couldn't retrieve user for %q: %v", user->name);
}

Result<Subject> subjectOf(const rpc::PeerCredsInfo& peer, const std::string& root) {
  // `root` is put directly before "proc", so it must end in a slash: "/" and pid 42 give
  // "/proc/42/stat".
  const auto stat = VESK_TRY(Wrap(OpenFile(Sprintf("%sproc/%d/stat", root, peer.pid), O_RDONLY),
                                  "Couldn't open stat file for process: %v"));
  const auto start_time = VESK_TRY(Wrap(getStartTimeFromReader(stat.Get()),
                                        "Couldn't determine start time of client process: %v"));
  // A pid can be used again by a later process; together with the start time it names just one.
  return Subject{.pid = peer.pid, .start_time = start_time, .uid = peer.uid};
}

Result<> isAllowed(const Authorizer& authorizer, const Context& ctx, Action action) {
  const auto* peer = ctx.Get<rpc::PeerCredsInfo>();
  if (peer == nullptr) return Fail("Context request doesn't have grpc peer creds informations.");

  // Not even root may name a user who does not exist.
  const uid_t target = action == Action::kUserWrite ? VESK_TRY(targetUid(authorizer, ctx)) : 0;
  if (peer->uid == 0) {
    log::Debugf(ctx, "Authorized as being administrator");
    return {};
  }
  // This comes after the look at the credentials, so even an always allowed action fails without
  // them.
  if (action == Action::kAlwaysAllowed) {
    log::Debugf(ctx, "Any user always authorized");
    return {};
  }

  const Subject subject = VESK_TRY(subjectOf(*peer, authorizer.root));
  // A peer with uid 1000 needs user-write-self for the account with uid 1000 and user-write-others
  // for 1001. Other actions ignore the comparison.
  const bool authorized =
      VESK_TRY(Wrap(authorizer.authority(ctx, subject, polkitAction(action, peer->uid == target)),
                    "Call to polkit failed: %v"));
  log::Debugf(ctx, "Polkit call result, authorized: %t", authorized);
  if (!authorized) return Fail("Polkit denied access");
  return {};
}

}  // namespace

Result<uid_t> LookupUser(const std::string& name) {
  passwd entry{};
  passwd* found = nullptr;
  int error = ERANGE;
  // ERANGE means that the buffer was too small, so it doubles: 1024, 2048 and so on. The strings
  // that `entry` points to do not outlast the loop; read only plain numbers from it afterwards.
  for (std::vector<char> buffer(1024); error == ERANGE; buffer.resize(buffer.size() * 2)) {
    error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
  }
  if (error != 0) return SystemError(error);
  // An unknown name is no error to getpwnam_r, which then returns 0 and leaves `found` null.
  if (found == nullptr) return Fail("unknown user %s", name);
  return entry.pw_uid;
}

Result<> Authorizer::IsAllowedFromContext(const Context& ctx, Action action) const {
  log::Debugf(ctx, "Check if grpc request peer is authorized");
  return Wrap(isAllowed(*this, ctx, action), "Permission denied: %w");
}

Result<Authorizer> New() {
  VESK_TRY(CheckSystemBus());
  return Authorizer{};
}

}  // namespace vesk::authorizer
