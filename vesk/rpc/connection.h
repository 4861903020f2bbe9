#pragma once

#include <grpcpp/alarm.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "vesk/base/file.h"
#include "vesk/rpc/peer.h"

namespace grpc {
class AsyncGenericService;
class Server;
class ServerCompletionQueue;
}  // namespace grpc

namespace vesk::rpc {

class Dispatcher;
class Exchange;

/// One accepted connection, with a gRPC server and a thread to itself.
///
/// gRPC tells a call nothing of its connection but a descriptor's number, which may be somebody
/// else's by the time it is looked up. With a server each, a call cannot meet any credentials but
/// those of the connection on which it came.
class Connection {
 public:
  /// Takes a non-blocking socket. The dispatcher must outlive the connection.
  static Result<std::unique_ptr<Connection>> Open(Descriptor socket, Dispatcher& dispatcher);

  Connection(Descriptor socket, PeerCredsInfo peer, Dispatcher& dispatcher);

  /// However long gRPC takes to hand back what it was doing, the connection lets go of it after
  /// this.
  static constexpr std::chrono::seconds kLettingGo{2};

  /// Hangs up, which cancels the calls. Does not wait for their handlers, nor more than kLettingGo
  /// for gRPC.
  ~Connection();

  /// Polls as hung up once either side has closed the connection.
  int Socket() const { return socket_.Get(); }
  uid_t Uid() const { return peer_.uid; }
  bool HasCalls() const { return has_calls_; }

 private:
  void serve();

  /// Has the next call waited for, unless the server is shutting down: gRPC hands back a wait that
  /// was asked for before its shutdown, but may lose one asked for meanwhile.
  void awaitCall();

  const Descriptor socket_;
  const PeerCredsInfo peer_;
  Dispatcher& dispatcher_;
  std::atomic<bool> has_calls_ = false;

  std::unique_ptr<grpc::AsyncGenericService> service_;
  std::unique_ptr<grpc::ServerCompletionQueue> queue_;
  std::unique_ptr<grpc::Server> server_;
  /// For the connection's thread. The last one is the one that waits for a call.
  std::unique_ptr<std::list<Exchange>> exchanges_;

  std::mutex stopping_mutex_;
  bool stopping_ = false;  ///< Guarded by stopping_mutex_. Set once letting_go_ is.
  grpc::Alarm letting_go_;
  /// Set by the thread, before it ends, when gRPC never handed back an operation.
  bool abandoned_ = false;
  std::jthread thread_;
};

}  // namespace vesk::rpc
