#pragma once

#include <sys/types.h>

#include <cstdint>

#include "vesk/base/context.h"
#include "vesk/base/result.h"

namespace vesk::authorizer {

/// A process, as polkit identifies one.
struct Subject {
  pid_t pid;
  std::uint64_t start_time;
  uid_t uid;  ///< The one with which it connected, whatever it has become since.
};

/// Asks polkit, which may ask a person to authenticate. Each check has a bus connection to itself,
/// so that one person's dialogue delays nobody else. Cancelling the context closes it.
Result<bool> CheckAuthorization(const Context& ctx, const Subject& subject, const char* action_id);

/// Fails if the system bus cannot be reached.
Result<> CheckSystemBus();

}  // namespace vesk::authorizer
