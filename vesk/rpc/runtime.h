#pragma once

#include <grpc/grpc.h>

#include <mutex>

namespace vesk::rpc {

/// Keeps gRPC running for the rest of the process. Left to itself it stops its threads with the
/// last connection and starts them with the next, which costs more than a call does.
inline void StartRuntime() {
  static std::once_flag once;
  std::call_once(once, grpc_init);
}

}  // namespace vesk::rpc
