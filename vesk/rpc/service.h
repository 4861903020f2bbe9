#pragma once

#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/rpc/call_quota.h"

namespace vesk::rpc {

class Outbox;

/// One call, as its handler sees it. Any thread may use it, and sending never waits for the caller.
class Call {
 public:
  Call(Context ctx, std::shared_ptr<Outbox> outbox, std::shared_ptr<CallQuota::Ticket> ticket)
      : ctx_(std::move(ctx)), outbox_(std::move(outbox)), ticket_(std::move(ticket)) {}

  /// Carries the request logger and the PeerCredsInfo. It is cancelled when the call ends or the
  /// caller goes away.
  const Context& Ctx() const { return ctx_; }

  /// To be called before making a result whose size grows with the pools. It may wait for earlier
  /// ones to be read, so hold no lock.
  Result<> AwaitRoomForReport() const { return ticket_->AwaitRoomForReport(ctx_); }

  /// Sends a result. Fails once the call has ended.
  Result<> Send(google::protobuf::Message&& reply) const;

  /// Ends the call ahead of its handler, whose own outcome is then dropped.
  void End(Result<> outcome) const;

 private:
  Context ctx_;
  std::shared_ptr<Outbox> outbox_;
  std::shared_ptr<CallQuota::Ticket> ticket_;
};

struct Route {
  std::string_view name;
  const google::protobuf::Message* request_prototype;

  /// Runs on a thread of the call's own, with a request of the prototype's type.
  std::function<Result<>(const Call&, const google::protobuf::Message& request)> handler;
};

/// What a Server serves.
struct Service {
  std::vector<Route> routes;

  /// Called before each call's handler; what it returns is called after it.
  std::function<std::function<void()>()> TrackRequest;
};

}  // namespace vesk::rpc
