#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/log/level.h"
#include "vesk/rpc/methods.h"
#include "vesk/rpc/status.h"
#include "vesk/rpc/streamlogger.h"

namespace vesk::rpc {

/// One call in progress, whatever its types. Destroying it cancels a call that has not ended.
class RawClientStream {
 public:
  static Result<RawClientStream> Open(const Context& ctx, const std::string& socket_path,
                                      const Metadata& metadata, std::string_view method,
                                      const google::protobuf::Message& request);

  RawClientStream(RawClientStream&&) noexcept;
  ~RawClientStream();

  /// False at the end of a call that succeeded.
  Result<bool> RecvMsg(google::protobuf::Message& reply);

 private:
  class Transport;

  explicit RawClientStream(std::unique_ptr<Transport> transport);

  std::unique_ptr<Transport> transport_;
};

enum class Received : std::uint8_t {
  kResult,
  kLog,  ///< A keep-alive, or a log reply that is already on standard error.
  kEnd,  ///< The call succeeded.
};

/// The replies of one call.
template <class Reply>
class ClientStream {
 public:
  explicit ClientStream(RawClientStream raw) : raw_(std::move(raw)) {}

  /// Waits for the next reply. The error is the call's: its text is the daemon's, and its kind is
  /// Cancellation, UserConfirmationNeeded or a Code where one applies.
  Result<Received> Recv(Reply& reply) {
    if (!VESK_TRY(raw_.RecvMsg(reply))) return Received::kEnd;
    if (reply.log().empty()) return Received::kResult;
    ShowLogReply(reply.log());
    return Received::kLog;
  }

 private:
  RawClientStream raw_;
};

/// The daemon as a client sees it. All its calls carry one requester id. Each makes a connection of
/// its own, so that a daemon which went idle while a person was thinking is simply started again.
class VeskLogClient {
 public:
  VeskLogClient(std::string socket_path, Metadata metadata)
      : socket_path_(std::move(socket_path)), metadata_(std::move(metadata)) {}

  /// Sends the request and waits until the daemon has taken the call. Fails with Code::kUnavailable
  /// if the daemon cannot be reached. Cancelling `ctx`, from any thread, ends this wait or a later
  /// Recv with CancellationError().
  template <class Request, class Reply>
  Result<ClientStream<Reply>> Call(const Context& ctx, Method<Request, Reply> method,
                                   const Request& request) const {
    auto raw = VESK_TRY(RawClientStream::Open(ctx, socket_path_, metadata_, method.name, request));
    return ClientStream<Reply>(std::move(raw));
  }

 private:
  std::string socket_path_;
  Metadata metadata_;
};

/// A client to which the daemon sends the log lines of each call from `level` up. An absent daemon
/// shows only at the first call.
inline VeskLogClient NewVeskUnixSocketClient(std::string socket_path, log::Level level) {
  return {std::move(socket_path), NewClientMetadata(level)};
}

}  // namespace vesk::rpc
