#pragma once

#include <grpcpp/alarm.h>
#include <grpcpp/generic/async_generic_service.h>

#include <memory>

#include "vesk/rpc/dispatcher.h"
#include "vesk/rpc/peer.h"

namespace vesk::rpc {

/// gRPC's side of one call: reads the request, has the dispatcher start the handler, and writes
/// what turns up in the outbox. It lives on its connection's thread, driven by the completion
/// queue.
class Exchange {
 public:
  /// What the completion queue hands back: the step that follows a finished operation.
  struct Tag {
    Exchange* exchange;
    void (Exchange::*then)(bool ok);
  };

  /// Waits for the connection's next call.
  Exchange(grpc::AsyncGenericService& service, grpc::ServerCompletionQueue& queue,
           Dispatcher& dispatcher, PeerCredsInfo peer);

  static void Complete(const Tag& tag, bool ok);

  /// Whether a call has come.
  bool Arrived() const { return arrived_; }

  /// Whether a call has come and its user's quota had room for it.
  bool Admitted() const { return ticket_ != nullptr; }

  /// Whether nothing more will complete, so that it may be destroyed.
  bool Over() const { return pending_ == 0; }

 private:
  /// The tag of the next operation; there is one at a time.
  Tag* then(void (Exchange::*step)(bool));

  void onArrived(bool ok);
  void onRequestRead(bool ok);
  void sendNext(bool ok);
  void send(const Outbox::Header& header);
  void onHeaderSent(bool ok);
  void send(const Outbox::Reply& reply);
  void send(const Outbox::Ending& ending);
  void onFinished(bool /*ok*/) {}
  void onDone(bool ok);

  grpc::ServerCompletionQueue& queue_;
  Dispatcher& dispatcher_;
  const PeerCredsInfo peer_;

  grpc::GenericServerContext context_;
  grpc::GenericServerAsyncReaderWriter stream_{&context_};
  grpc::ByteBuffer request_;
  grpc::Alarm wakeup_;

  Tag operation_{this, nullptr};
  Tag done_{this, &Exchange::onDone};
  int pending_ = 0;
  bool arrived_ = false;

  std::shared_ptr<CallQuota::Ticket> ticket_;
  Context ctx_;
  CancelFunc cancel_;
  const std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>();
};

}  // namespace vesk::rpc
