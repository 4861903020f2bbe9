/*
 * Makes one call to the daemon over a Unix socket of its own and hands over the replies one by
 * one. Open checks the request, connects, sends it and waits for the header with the request ID;
 * RecvMsg then reads until the call ends. Each gRPC operation is waited for through one completion
 * queue before the next begins, and only cancellation may come from another thread. An empty
 * status_ means that the call is still open; once filled, it answers all later reads.
 */
#include "vesk/rpc/client.h"

#include <grpcpp/create_channel_posix.h>
#include <grpcpp/generic/generic_stub.h>

#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <vector>

#include "vesk/log/log.h"
#include "vesk/rpc/runtime.h"
#include "vesk/rpc/text_fields.h"
#include "vesk/rpc/unix_socket.h"
#include "vesk/rpc/wire.h"

namespace vesk::rpc {
namespace {

std::shared_ptr<grpc::Channel> channelOver(Descriptor socket) {
  StartRuntime();
  // A dump is one message, and a confirmation's text travels as metadata.
  grpc::ChannelArguments arguments;
  arguments.SetMaxReceiveMessageSize(-1);
  arguments.SetInt(GRPC_ARG_MAX_METADATA_SIZE, std::numeric_limits<int>::max());
  arguments.SetInt(GRPC_ARG_ENABLE_CHANNELZ, 0);
  // gRPC owns the descriptor from here on and closes it with the channel, hence Release.
  return grpc::CreateCustomInsecureChannelFromFd("veskd", socket.Release(), arguments);
}

/// Why a call ended before its header.
Error missingHeader(const grpc::Status& status) {
  switch (status.error_code()) {
    case grpc::CANCELLED:
    case grpc::UNAVAILABLE:
      return ToError(status);
    // Even OK becomes an error here, since Start must not succeed for a call that never got its
    // request ID.
    case grpc::OK:
    case grpc::UNKNOWN:
    case grpc::UNIMPLEMENTED:
      return Fail("no request ID found on server header");
    default:
      return Wrap(ToError(status), "failed to get header from stream: %w");
  }
}

/// Why a call ended after its header. The daemon had taken it then, so a daemon that went away may
/// have done part of it, and the caller has to know.
Error endedWith(const grpc::Status& status) {
  Error error = ToError(status);
  if (!HasCode(error, Code::kUnavailable)) return error;
  return Wrap(error,
              "The daemon ended before it answered, and the request may have been carried out in "
              "part: %v");
}

}  // namespace

/// gRPC's asynchronous stream, used one operation at a time.
class RawClientStream::Transport {
 public:
  Transport(const Context& ctx, Descriptor socket)
      : stub_(channelOver(std::move(socket))),
        on_cancel_(ctx.Token(), [this] { context_.TryCancel(); }) {}

  ~Transport() {
    // Without a status the call is still open, for instance when the caller drops the stream after
    // one reply. Cancelling first lets Finish complete without waiting for the daemon to end the
    // call.
    if (!status_) {
      context_.TryCancel();
      finish();
    }
    // A completion queue must be shut down and drained before it is destroyed. Every operation has
    // been waited for by now, so a single Next meets the end.
    queue_.Shutdown();
    await();
  }

  Result<> Start(const std::string& path, const Metadata& metadata, const std::string& request) {
    for (const auto& [key, value] : metadata) context_.AddMetadata(key, value);
    context_.set_initial_metadata_corked(true);
    stream_ = stub_.PrepareCall(&context_, path, &queue_);
    stream_->StartCall(this);  // Corked, it goes out with the request and completes with it.
    stream_->WriteLast(ToBuffer(request), {}, this);
    // The result can be ignored: if the write failed, no ID turns up below, and finish() fetches
    // the reason.
    await();
    stream_->ReadInitialMetadata(this);
    await();

    std::vector<std::string_view> ids;
    for (const auto& [key, value] : context_.GetServerInitialMetadata()) {
      if (key == kRequestIDKey) ids.emplace_back(value.data(), value.size());
    }
    if (ids.empty()) return missingHeader(finish());
    log::Debugf({}, "%s() call logged as %s", path, ids);
    return {};
  }

  Result<bool> Read(google::protobuf::Message& reply) {
    grpc::ByteBuffer buffer;
    if (!status_) {
      stream_->Read(&buffer, this);
      // A failed read only says that no more replies come; the status tells why. Later calls skip
      // the stream and report the same end again.
      if (!await()) finish();
    }
    if (status_) return status_->ok() ? Result<bool>(false) : endedWith(*status_);
    if (!reply.ParseFromString(ToBytes(buffer))) return Fail("couldn't decode the reply");
    return true;
  }

 private:
  bool await() {
    void* tag = nullptr;
    bool ok = false;
    return queue_.Next(&tag, &ok) && ok;
  }

  const grpc::Status& finish() {
    grpc::Status& status = status_.emplace();
    stream_->Finish(&status, this);
    await();
    return status;
  }

  grpc::GenericStub stub_;
  grpc::CompletionQueue queue_;
  grpc::ClientContext context_;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> stream_;
  std::optional<grpc::Status> status_;
  // Declared last so that it is destroyed first: its callback uses context_, and its destructor
  // waits for a callback that is running on another thread.
  std::stop_callback<std::function<void()>> on_cancel_;
};

Result<RawClientStream> RawClientStream::Open(const Context& ctx, const std::string& socket_path,
                                              const Metadata& metadata, std::string_view method,
                                              const google::protobuf::Message& request) {
  VESK_TRY(CheckTextFields(request));
  auto socket = UnixConnect(socket_path);
  if (!socket) return std::move(socket).error().WithKind(Code::kUnavailable);

  auto transport = std::make_unique<Transport>(ctx, *std::move(socket));
  const auto path = std::string(kServicePath).append(method);
  VESK_TRY(transport->Start(path, metadata, request.SerializeAsString()));
  return RawClientStream(std::move(transport));
}

RawClientStream::RawClientStream(std::unique_ptr<Transport> transport)
    : transport_(std::move(transport)) {}

// Defaulted here because unique_ptr can delete a Transport only where the class is complete.
RawClientStream::RawClientStream(RawClientStream&&) noexcept = default;
RawClientStream::~RawClientStream() = default;

Result<bool> RawClientStream::RecvMsg(google::protobuf::Message& reply) {
  return transport_->Read(reply);
}

}  // namespace vesk::rpc
