#include "vesk/rpc/connection.h"

#include <fcntl.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>

#include "vesk/log/log.h"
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
  // A ping past the strikes makes gRPC queue a GOAWAY of some kilobytes, each time: pings are
  // answered alone, and a caller who does not read the answers makes gRPC stop reading.
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
  queue_ = builder.AddCompletionQueue();
  server_ = builder.BuildAndStart();
  exchanges_ = std::make_unique<std::list<Exchange>>();
  thread_ = std::jthread([this] { serve(); });
}

Connection::~Connection() {
  // Nothing else frees a write to a caller that does not read.
  shutdown(socket_.Get(), SHUT_RDWR);
  {
    const std::scoped_lock lock(stopping_mutex_);
    letting_go_.Set(queue_.get(), std::chrono::system_clock::now() + kLettingGo, this);
    stopping_ = true;
  }
  server_->Shutdown(gpr_time_0(GPR_CLOCK_MONOTONIC));
  thread_.join();
  if (abandoned_) {
    log::Warningf({}, "gRPC kept a connection of uid %d after it had shut down; letting go of it",
                  peer_.uid);
    // gRPC may still write through its pointers into all of these.
    std::ignore = exchanges_.release();
    std::ignore = server_.release();
    std::ignore = queue_.release();
    std::ignore = service_.release();
    return;
  }
  queue_->Shutdown();
}

void Connection::awaitCall() {
  const std::scoped_lock lock(stopping_mutex_);
  if (!stopping_) exchanges_->emplace_back(*service_, *queue_, dispatcher_, peer_);
  // Once all is over, only the alarm is left to hand back; it has been set, as stopping_ says.
  if (exchanges_->empty()) letting_go_.Cancel();
}

void Connection::serve() {
  auto& exchanges = *exchanges_;
  awaitCall();
  void* tag = nullptr;
  bool ok = false;
  while (queue_->Next(&tag, &ok)) {
    // Set off or cancelled, the alarm comes last.
    if (tag == this) {
      abandoned_ = !exchanges.empty();
      return;
    }
    const auto& step = *static_cast<const Exchange::Tag*>(tag);
    const bool had_arrived = step.exchange->Arrived();
    Exchange::Complete(step, ok);
    exchanges.remove_if([](const Exchange& exchange) { return exchange.Over(); });
    if (!had_arrived && ok) {
      awaitCall();
    } else if (exchanges.empty()) {
      const std::scoped_lock lock(stopping_mutex_);
      letting_go_.Cancel();
    }
    has_calls_ = std::ranges::any_of(exchanges, &Exchange::Admitted);
  }
}

}  // namespace vesk::rpc
