/*
 * Provides the one socket that the daemon listens on, and keeps its path for removal only if the
 * daemon made it.
 */
#include "vesk/daemon/listener.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include "vesk/i18n/messages.h"
#include "vesk/rpc/unix_socket.h"

namespace vesk::daemon {

Result<Listener> Listener::Open(const std::string& path) {
  const int count = sd_listen_fds(/*unset_environment=*/1);
  if (count < 0) return Wrap(SystemError(-count), "cannot retrieve systemd listeners: %v");
  if (count > 1) return Fail("unexpected number of systemd socket activation (%d != 1)", count);
  if (count == 1) return Listener(Descriptor(SD_LISTEN_FDS_START), "");

  auto socket = VESK_TRY(Wrap(rpc::UnixListen(path), "failed to listen on %q: %w", path));
  chmod(path.c_str(), 0666);  // Should this fail, root can still connect.
  return Listener(std::move(socket), path);
}

Listener::~Listener() {
  // There is nothing to remove if systemd handed the socket over, or if a move has taken the path
  // along.
  if (!own_file_.empty()) unlink(own_file_.c_str());
}

}  // namespace vesk::daemon
