/*
 * Asks the kernel through getsockopt first for a socket's domain and then for the user and process
 * at its other end.
 */
#include "vesk/rpc/peer.h"

#include <sys/socket.h>

#include <cerrno>

#include "vesk/i18n/messages.h"

namespace vesk::rpc {
namespace {

template <class T>
Result<T> socketOption(int socket, int name) {
  T value{};
  socklen_t size = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, name, &value, &size) != 0) return SystemError(errno);
  return value;
}

}  // namespace

Result<PeerCredsInfo> ServerHandshake(int socket) {
  const int domain =
      VESK_TRY(Wrap(socketOption<int>(socket, SO_DOMAIN), "error opening raw connection: %s"));
  // SO_PEERCRED is meaningful for unix sockets, so the domain is settled before the credentials
  // are read.
  if (domain != AF_UNIX) return Fail("unexpected socket type");
  const auto peer =
      VESK_TRY(Wrap(socketOption<ucred>(socket, SO_PEERCRED), "GetsockoptUcred() error: %s"));
  return PeerCredsInfo{.uid = peer.uid, .pid = peer.pid};
}

}  // namespace vesk::rpc
