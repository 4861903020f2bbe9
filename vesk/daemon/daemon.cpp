#include "vesk/daemon/daemon.h"

#include <pthread.h>

#include <csignal>
#include <stop_token>
#include <thread>

#include "vesk/daemon/server.h"
#include "vesk/i18n/messages.h"

namespace vesk::daemon {
namespace {

sigset_t interruptSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  return signals;
}

/// Calls `action` at the first SIGINT, which all threads must have blocked, unless the returned
/// thread is destroyed before.
std::jthread onInterrupt(std::function<void()> action) {
  return std::jthread(
      [signals = interruptSignal(), action = std::move(action)](const std::stop_token& destroyed) {
        const std::stop_callback wake(destroyed,
                                      [self = pthread_self()] { pthread_kill(self, SIGINT); });
        int signal = 0;
        if (sigwait(&signals, &signal) == 0 && !destroyed.stop_requested()) action();
      });
}

}  // namespace

Result<> Serve(const std::string& socket_path) {
  // Every thread inherits the mask, so SIGINT never interrupts a change to ZFS. One that comes
  // during the start waits, and stops the daemon as soon as there is one.
  const sigset_t interrupt = interruptSignal();
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);

  const auto server = VESK_TRY(Wrap(Server::New(socket_path), "Couldn't register grpc server: %v"));
  const std::jthread stopper = onInterrupt([&] { server->Stop(); });
  return server->Listen();
}

Result<bool> PrepareBoot() {
  auto machines = VESK_TRY(LoadMachines());
  return Wrap(machines.EnsureBoot({}), "couldn't ensure boot: ");
}

}  // namespace vesk::daemon
