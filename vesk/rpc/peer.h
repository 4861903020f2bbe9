#pragma once

#include <sys/types.h>

#include "vesk/base/result.h"

namespace vesk::rpc {

/// Who opened a connection, as the kernel tells it. The context of every call carries that of the
/// call's own connection.
struct PeerCredsInfo {
  uid_t uid;
  pid_t pid;
};

/// Reads the credentials of an accepted connection.
Result<PeerCredsInfo> ServerHandshake(int socket);

}  // namespace vesk::rpc
