/*
 * Opens unix stream sockets for clients and for the daemon. Connecting and listening share
 * openSocket, which takes connect or bind as its last step.
 */
#include "vesk/rpc/unix_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace vesk::rpc {
namespace {

/// How long connect waits for a place in the queue of a daemon that accepts nothing.
constexpr timeval kConnectTimeout{.tv_sec = 60, .tv_usec = 0};

using Attach = int (*)(int, const sockaddr*, socklen_t);

/// A new socket after connect or bind.
Result<Descriptor> openSocket(const std::string& path, std::string_view operation, Attach attach) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // A path must leave room for its terminator, which the zeroed address supplies: with the 108
  // bytes Linux gives sun_path, 107 is the longest accepted.
  if (path.size() >= sizeof address.sun_path) return SystemError(operation, path, ENAMETOOLONG);
  path.copy(address.sun_path, path.size());

  Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The chain stops at the first failure, so errno below belongs to the call that failed.
  if (!fd ||
      setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &kConnectTimeout, sizeof(timeval)) != 0 ||
      attach(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return SystemError(operation, path, errno);
  }
  return fd;
}

}  // namespace

Result<Descriptor> UnixConnect(const std::string& path) {
  auto fd = VESK_TRY(openSocket(path, "connect", connect));
  // Set only after connecting: a non-blocking connect would fail at once on a full queue instead
  // of waiting out kConnectTimeout.
  VESK_TRY(SetNonBlocking(fd.Get()));
  return fd;
}

Result<Descriptor> UnixListen(const std::string& path) {
  auto fd = VESK_TRY(openSocket(path, "bind", bind));
  if (listen(fd.Get(), SOMAXCONN) != 0) return SystemError("listen", path, errno);
  return fd;
}

std::string SocketAddress(int socket) {
  sockaddr_un address{};
  socklen_t size = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  if (address.sun_family != AF_UNIX) return {};
  // The kernel may fill sun_path without a terminator, so the length is bounded by the array.
  return {address.sun_path, strnlen(address.sun_path, sizeof address.sun_path)};
}

Result<> SetNonBlocking(int socket) {
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return SystemError(errno);
  return {};
}

}  // namespace vesk::rpc
