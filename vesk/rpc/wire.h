#pragma once

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <string>

#include "vesk/base/result.h"

/// Conversions between our values and gRPC's.
namespace vesk::rpc {

/// The error's Code, or kUnknown, with its message made valid UTF-8. A request for confirmation
/// travels in the status's details, with its explanation.
grpc::Status ToStatus(const Result<>& outcome);

/// The inverse of ToStatus, for a status that is not OK. A cancelled call gives
/// CancellationError().
Error ToError(const grpc::Status& status);

/// A message's bytes, into and out of gRPC's buffers. A buffer that cannot be read gives none.
grpc::ByteBuffer ToBuffer(const std::string& bytes);
std::string ToBytes(const grpc::ByteBuffer& buffer);

}  // namespace vesk::rpc
