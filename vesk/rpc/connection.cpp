#include "vesk/rpc/connection.h"

#include <fcntl.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <system_error>

#include "vesk/rpc/exchange.h"
#include "vesk/rpc/runtime.h"

namespace vesk::rpc {
namespace {

/// A request is a few names.
constexpr int kMaxRequestSize = 64 << 10;

/// gRPC buffers a whole message before it looks at its size; only a quota stops that.
constexpr std::size_t kMaxBuffered = std::size_t{4} << 20;

}  // namespace

Result<std::unique_ptr<Connection>> Connection::Open(Descriptor socket, Dispatcher& dispatcher) {
  const PeerCredsInfo peer = VESK_TRY(ServerHandshake(socket.Get()));
  Descriptor for_grpc(fcntl(socket.Get(), F_DUPFD_CLOEXEC, 0));
  if (!for_grpc) return SystemError(errno);
  try {
    auto connection = std::make_unique<Connection>(std::move(socket), peer, dispatcher);
    grpc::AddInsecureChannelFromFd(connection->server_.get(), for_grpc.Release());
    return connection;
  } catch (const std::system_error& failure) {
    return SystemError(failure.code().value());
  }
}

Connection::Connection(Descriptor socket, PeerCredsInfo peer, Dispatcher& dispatcher)
    : socket_(std::move(socket)), peer_(peer), dispatcher_(dispatcher) {
  StartRuntime();
  service_ = std::make_unique<grpc::AsyncGenericService>();

  grpc::ServerBuilder builder;
  builder.RegisterAsyncGenericService(service_.get());
  builder.SetMaxReceiveMessageSize(kMaxRequestSize);
  builder.SetResourceQuota(grpc::ResourceQuota().Resize(kMaxBuffered));
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, int{CallQuota::kCalls.per_user});
  builder.AddChannelArgument(GRPC_ARG_ENABLE_PER_MESSAGE_DECOMPRESSION, 0);
  builder.AddChannelArgument(GRPC_ARG_ENABLE_CHANNELZ, 0);
  queue_ = builder.AddCompletionQueue();
  server_ = builder.BuildAndStart();
  thread_ = std::jthread([this] { serve(); });
}

Connection::~Connection() {
  // Nothing else frees a write to a caller that does not read.
  shutdown(socket_.Get(), SHUT_RDWR);
  server_->Shutdown(gpr_time_0(GPR_CLOCK_MONOTONIC));
  thread_.join();
  queue_->Shutdown();
}

void Connection::serve() {
  std::list<Exchange> exchanges;
  const auto await_call = [&] { exchanges.emplace_back(*service_, *queue_, dispatcher_, peer_); };

  // The last exchange is the one that waits for a call. It ends without one at the shutdown.
  await_call();
  void* tag = nullptr;
  bool ok = false;
  while (!exchanges.empty() && queue_->Next(&tag, &ok)) {
    const auto& step = *static_cast<const Exchange::Tag*>(tag);
    const bool had_arrived = step.exchange->Arrived();
    Exchange::Complete(step, ok);
    if (!had_arrived && ok) await_call();
    exchanges.remove_if([](const Exchange& exchange) { return exchange.Over(); });
    has_calls_ = std::ranges::any_of(exchanges, &Exchange::Admitted);
  }
}

}  // namespace vesk::rpc
