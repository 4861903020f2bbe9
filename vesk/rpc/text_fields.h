#pragma once

#include <google/protobuf/message.h>

#include "vesk/base/result.h"

namespace vesk::rpc {

/// Refuses a request whose text is not UTF-8, which the protocol cannot carry, holds a NUL, at
/// which a C library would cut a name short and so act on another, or is longer than any dataset
/// name, or for a path, any path. The error repeats only the start of the text.
Result<> CheckTextFields(const google::protobuf::Message& request);

/// Replaces what is not UTF-8 in a reply's text, for the receiver would drop the whole reply.
void RepairTextFields(google::protobuf::Message& reply);

}  // namespace vesk::rpc
