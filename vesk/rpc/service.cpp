/*
 * Passes what a handler sends to the call's outbox, after making a reply's text valid UTF-8.
 */
#include "vesk/rpc/service.h"

#include "vesk/rpc/outbox.h"
#include "vesk/rpc/text_fields.h"

namespace vesk::rpc {

Result<> Call::Send(google::protobuf::Message&& reply) const {
  RepairTextFields(reply);
  return outbox_->SendResult(reply.SerializeAsString());
}

void Call::End(Result<> outcome) const { outbox_->End(std::move(outcome)); }

}  // namespace vesk::rpc
