#pragma once

#include <grpc/grpc.h>

namespace vesk::rpc {

/// Keeps gRPC running for the rest of the process. Left to itself it stops a dozen threads with the
/// last connection and starts them with the next, which costs more than a call does. What holds
/// them is a server, so this makes one that never serves and is never destroyed.
inline void StartRuntime() {
  [[gnu::used]] static const grpc_server* const anchor = [] {
    grpc_init();
    return grpc_server_create(nullptr, nullptr);
  }();
}

}  // namespace vesk::rpc
