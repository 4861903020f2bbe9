#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "vesk/authorizer/authorizer.h"
#include "vesk/daemon/idler.h"
#include "vesk/daemon/listener.h"
#include "vesk/daemon/profiler.h"
#include "vesk/daemon/request_lock.h"
#include "vesk/daemon/timeline.h"
#include "vesk/machines/machines.h"
#include "vesk/rpc/server.h"

namespace vesk::daemon {

struct Options {
  std::chrono::milliseconds timeout = std::chrono::seconds(60);  ///< Of idleness, before a stop.
};

/// The model of the running system: the imported pools, seen from /proc/cmdline.
Result<machines::Machines> LoadMachines();

/// The service object: all that the handlers work with, and the life of the daemon around it.
class Server {
 public:
  /// Opens the socket and scans ZFS, which may take seconds. The idle timer runs from here on.
  static Result<std::unique_ptr<Server>> New(const std::string& socket_path,
                                             const Options& options = {});

  /// For New, which completes it.
  Server(Listener listener, machines::Machines machines, authorizer::Authorizer authorizer);

  /// Tells systemd that the daemon is ready, and serves until it is stopped and its calls are over.
  Result<> Listen();

  /// For any thread, any number of times. Both return at once.
  void Stop();
  void StopAfter(std::chrono::milliseconds delay) { idler_->StopAfter(delay); }

  RequestLock<machines::Machines>& RWRequest() { return machines_; }
  const authorizer::Authorizer& authorizer() const { return authorizer_; }
  Timeline& timeline() { return timeline_; }
  Profiler& profiler() { return profiler_; }

 private:
  Result<> start(const Options& options);

  Listener listener_;
  const authorizer::Authorizer authorizer_;
  Timeline timeline_;
  Profiler profiler_{timeline_};
  RequestLock<machines::Machines> machines_;
  std::unique_ptr<rpc::Server> grpcserver_;
  std::unique_ptr<Idler> idler_;
};

}  // namespace vesk::daemon
