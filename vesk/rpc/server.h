#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "vesk/base/file.h"
#include "vesk/rpc/connection.h"
#include "vesk/rpc/dispatcher.h"
#include "vesk/rpc/event.h"
#include "vesk/rpc/service.h"

namespace vesk::rpc {

/// Serves a Service on a listening unix socket that anybody may reach.
class Server {
 public:
  /// Beyond this many, a new connection takes the place of an idle one. Each holds two descriptors.
  static constexpr std::size_t kMaxConnections = 256;

  /// See RegisterServer. Takes an event that is not set.
  Server(Service service, Event stop) : dispatcher_(std::move(service)), stop_(std::move(stop)) {}

  /// Serves until Stop. Then it closes the listener, lets the running handlers finish, gives their
  /// callers a few seconds to read, and hangs up.
  Result<> Serve(Descriptor listener);

  /// For any thread, at any time. Returns at once.
  void Stop() const { stop_.Set(); }

 private:
  enum class Wakeup : std::uint8_t { kNothing, kConnection, kStop };

  Result<> acceptUntilStopped(int listener);
  Result<> accept(int listener);
  bool makeRoom();
  void drain();

  /// Waits for either descriptor (negative: not at all), and drops the connections that have
  /// closed.
  Result<Wakeup> wait(int listener, int stop, std::chrono::milliseconds timeout);

  Dispatcher dispatcher_;
  const Event stop_;
  std::vector<std::unique_ptr<Connection>> connections_;  ///< Oldest first.
};

/// A server for the service, not yet serving.
Result<std::unique_ptr<Server>> RegisterServer(Service service);

}  // namespace vesk::rpc
