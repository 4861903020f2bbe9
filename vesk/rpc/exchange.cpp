/*
 * Takes one call through its gRPC operations, each carrying a tag that names the step to run next.
 * An arrived call gets its place in the quota, its request is read and its handler started; then
 * outbox items are written until an ending finishes the call. The steps run on the connection's
 * thread, and a handler's thread reaches them only through the outbox and an alarm. pending_
 * counts the tags still out, and the exchange may be destroyed only at zero.
 */
#include "vesk/rpc/exchange.h"

#include <tuple>

#include "vesk/i18n/messages.h"
#include "vesk/rpc/status.h"
#include "vesk/rpc/wire.h"

namespace vesk::rpc {
namespace {

Metadata metadataOf(const grpc::ServerContext& context) {
  Metadata metadata;
  for (const auto& [key, value] : context.client_metadata()) {
    metadata.emplace(std::string(key.begin(), key.end()), std::string(value.begin(), value.end()));
  }
  return metadata;
}

}  // namespace

Exchange::Exchange(grpc::AsyncGenericService& service, grpc::ServerCompletionQueue& queue,
                   Dispatcher& dispatcher, PeerCredsInfo peer)
    : queue_(queue), dispatcher_(dispatcher), peer_(peer) {
  std::tie(ctx_, cancel_) = Context().With(peer).WithCancel();
  // gRPC wants this asked for before the call is requested.
  context_.AsyncNotifyWhenDone(&done_);
  service.RequestCall(&context_, &stream_, &queue, &queue, then(&Exchange::onArrived));
}

void Exchange::Complete(const Tag& tag, bool ok) {
  --tag.exchange->pending_;
  (tag.exchange->*tag.then)(ok);
}

Exchange::Tag* Exchange::then(void (Exchange::*step)(bool)) {
  ++pending_;
  operation_.then = step;
  return &operation_;
}

void Exchange::onArrived(bool ok) {
  // The count went from 1 to 0 in Complete, so Over() now holds and the connection drops this
  // exchange.
  if (!ok) return;
  arrived_ = true;
  ++pending_;  // done_ completes only for a call that came.

  auto ticket = dispatcher_.Admit(peer_.uid);
  if (!ticket) return send(Outbox::Ending{ticket.error()});
  ticket_ = *std::move(ticket);
  stream_.Read(&request_, then(&Exchange::onRequestRead));
}

void Exchange::onRequestRead(bool ok) {
  if (!ok) return send(Outbox::Ending{Fail("no request received").WithKind(Code::kInternal)});
  auto started = dispatcher_.Start({.ctx = ctx_,
                                    .path = context_.method(),
                                    .metadata = metadataOf(context_),
                                    .request = ToBytes(request_),
                                    .outbox = outbox_,
                                    .ticket = ticket_});
  if (!started) return send(Outbox::Ending{std::move(started)});
  sendNext(true);
}

void Exchange::sendNext(bool ok) {
  if (!ok) outbox_->Abandon();
  // An alarm that is already due is gRPC's way for another thread to post to a completion queue.
  const auto item =
      outbox_->Take([this] { wakeup_.Set(&queue_, gpr_time_0(GPR_CLOCK_MONOTONIC), &operation_); });
  if (item) {
    std::visit([this](const auto& next) { send(next); }, *item);
  } else {
    // Counts the alarm as the operation under way. It may go off before this line runs, but its
    // tag is handled on this thread after the step returns, so operation_ is filled in by then.
    then(&Exchange::sendNext);
  }
}

void Exchange::send(const Outbox::Header& header) {
  context_.AddInitialMetadata(kRequestIDKey, header.request_id);
  stream_.SendInitialMetadata(then(&Exchange::onHeaderSent));
}

void Exchange::onHeaderSent(bool ok) {
  // gRPC reports the header sent once it is on the socket, where it outlives the daemon.
  if (ok) outbox_->HeaderWritten();
  sendNext(ok);
}

void Exchange::send(const Outbox::Reply& reply) {
  grpc::WriteOptions options;
  // With the hint gRPC may hold the message back to send it along with later ones.
  if (reply.more) options.set_buffer_hint();
  stream_.Write(ToBuffer(reply.encoded), options, then(&Exchange::sendNext));
}

void Exchange::send(const Outbox::Ending& ending) {
  stream_.Finish(ToStatus(ending.outcome), then(&Exchange::onFinished));
}

void Exchange::onDone(bool /*ok*/) {
  // The handler may still be running when the call is over; this cancels the context it was given.
  cancel_();
  outbox_->Abandon();
}

}  // namespace vesk::rpc
