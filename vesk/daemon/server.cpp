/*
 * Builds the server and runs it. New opens the socket, loads the machines and connects the routes
 * and the idler; Listen then blocks in the RPC server until Stop, called from another thread, ends
 * it. The idler calls Stop by itself when its deadline comes.
 */
#include "vesk/daemon/server.h"

#include <systemd/sd-daemon.h>

#include <utility>

#include "vesk/daemon/routes.h"
#include "vesk/log/log.h"
#include "vesk/rpc/unix_socket.h"

namespace vesk::daemon {

Result<machines::Machines> LoadMachines() {
  auto cmdline =
      VESK_TRY(Wrap(ReadFile("/proc/cmdline"), "couldn't parse kernel command line: %v"));
  return Wrap(machines::Machines::New({}, std::move(cmdline)), "couldn't create a new machine: %v");
}

Result<std::unique_ptr<Server>> Server::New(const std::string& socket_path,
                                            const Options& options) {
  // Comes first, so that a second daemon fails on the socket before it loads any machines. If a
  // later step fails, the listener's destructor removes the file it made.
  auto listener = VESK_TRY(Listener::Open(socket_path));
  auto machines = VESK_TRY(LoadMachines());
  auto authorizer = VESK_TRY(Wrap(authorizer::New(), "couldn't create new authorizer: %v"));
  auto server =
      std::make_unique<Server>(std::move(listener), std::move(machines), std::move(authorizer));
  VESK_TRY(server->start(options));
  return server;
}

Server::Server(Listener listener, machines::Machines machines, authorizer::Authorizer authorizer)
    : listener_(std::move(listener)),
      authorizer_(std::move(authorizer)),
      machines_(std::move(machines), timeline_) {}

Result<> Server::start(const Options& options) {
  // The lambda looks up idler_ only when a call comes in, which cannot be before Listen, so idler_
  // may be set afterwards. It has to be: the idler's thread may call Stop, which needs
  // grpcserver_.
  grpcserver_ = VESK_TRY(rpc::RegisterServer(
      {.routes = Routes(*this), .TrackRequest = [this] { return idler_->TrackRequest(); }}));
  idler_ = std::make_unique<Idler>(options.timeout, [this] { Stop(); });
  return {};
}

Result<> Server::Listen() {
  // Moves the socket out, so Listen can serve only once. The socket file stays with listener_.
  Descriptor socket = listener_.TakeSocket();
  log::Infof({}, "Serving on %s", rpc::SocketAddress(socket.Get()));

  // Sent before Serve, because that blocks. The result is negative on failure, 0 if no
  // notification socket is set, as when started by hand, and positive once sent.
  const int sent = sd_notify(/*unset_environment=*/0, "READY=1");
  if (sent < 0) {
    return Wrap(SystemError(-sent),
                "couldn't send ready notification to systemd while supported: %v");
  }
  if (sent > 0) log::Debugf({}, "Ready state sent to systemd");

  VESK_TRY(grpcserver_->Serve(std::move(socket)));
  log::Debugf({}, "All connections closed");
  return {};
}

void Server::Stop() {
  log::Debugf({}, "Stopping daemon requested. Wait for active requests to close");
  grpcserver_->Stop();
}

}  // namespace vesk::daemon
