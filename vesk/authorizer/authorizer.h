#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "vesk/authorizer/polkit.h"
#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/rpc/peer.h"

namespace vesk::authorizer {

/// What a caller asks to do. Root may do anything; for others, polkit decides all but the first.
enum class Action : std::uint8_t {
  kAlwaysAllowed,
  kSystemList,
  kSystemWrite,
  kManageService,
  kUserWrite,  ///< user-write-self or user-write-others, by the context's OnUser.
};

/// The context value that names the user on whose states a call acts.
struct OnUser {
  std::string name;
};

/// The uid of an account in the system's user database.
Result<uid_t> LookupUser(const std::string& name);

/// Decides each call on its own. It holds no state, so any number of threads may ask at once.
struct Authorizer {
  std::function<Result<bool>(const Context&, const Subject&, const char* action_id)> authority =
      CheckAuthorization;
  std::function<Result<uid_t>(const std::string& name)> userLookup = LookupUser;
  std::string root = "/";  ///< Where proc/ is.

  /// Judges the context's PeerCredsInfo. Every refusal and failure begins "Permission denied: ".
  /// May wait for a person to authenticate, so hold no lock; cancelling the context ends the wait.
  Result<> IsAllowedFromContext(const Context& ctx, Action action) const;
};

/// The authorizer that asks the real polkit. Fails if there is no system bus.
Result<Authorizer> New();

}  // namespace vesk::authorizer
