#pragma once

#include <atomic>
#include <memory>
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

  /// Hangs up, which cancels the calls. Does not wait for their handlers.
  ~Connection();

  /// Polls as hung up once either side has closed the connection.
  int Socket() const { return socket_.Get(); }
  uid_t Uid() const { return peer_.uid; }
  bool HasCalls() const { return has_calls_; }

 private:
  void serve();

  const Descriptor socket_;
  const PeerCredsInfo peer_;
  Dispatcher& dispatcher_;
  std::atomic<bool> has_calls_ = false;

  std::unique_ptr<grpc::AsyncGenericService> service_;
  std::unique_ptr<grpc::ServerCompletionQueue> queue_;
  std::unique_ptr<grpc::Server> server_;
  std::jthread thread_;
};

}  // namespace vesk::rpc
