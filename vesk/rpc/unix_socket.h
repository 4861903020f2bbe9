#pragma once

#include <sys/types.h>

#include <string>

#include "vesk/base/file.h"
#include "vesk/base/result.h"

namespace vesk::rpc {

/// A connection to the stream socket at the path, in non-blocking mode.
Result<Descriptor> UnixConnect(const std::string& path);

/// A new listening socket, whose file the caller removes. Fails if there is a file at the path.
Result<Descriptor> UnixListen(const std::string& path);

/// The path to which a socket is bound; empty if it has none.
std::string SocketAddress(int socket);

Result<> SetNonBlocking(int socket);

}  // namespace vesk::rpc
