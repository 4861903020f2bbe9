#pragma once

#include <chrono>

#include "vesk/cli/client/inactivity_timer.h"
#include "vesk/config/config.h"
#include "vesk/i18n/messages.h"
#include "vesk/rpc/client.h"

namespace vesk::cli::client {

/// The daemon, as the commands call it. Its log lines appear on standard error as they come.
class Connection {
 public:
  /// Makes a call that a silent daemon cannot hold up for ever, and returns its result: an empty
  /// one if the daemon sent none. The timer is over by then, so a slow reader of our output is no
  /// fault.
  template <class Request, class Reply>
  Result<Reply> Ask(rpc::Method<Request, Reply> method, const Request& request = {}) const {
    const auto [ctx, cancel] = Context().WithCancel();
    InactivityTimer timer(cancel, kStartTimeout, kSilenceTimeout);
    auto stream = VESK_TRY(Open(ctx, method, request));
    timer.Reset();

    Reply result;
    for (Reply reply;;) {
      const rpc::Received received = VESK_TRY(stream.Recv(reply));
      if (received == rpc::Received::kEnd) return result;
      if (received == rpc::Received::kLog) timer.Reset();
      if (received == rpc::Received::kResult) result.Swap(&reply);
    }
  }

  /// The same for a call that has no result.
  template <class Request>
  Result<> Tell(rpc::Method<Request, LogResponse> method, const Request& request = {}) const {
    VESK_TRY(Ask(method, request));
    return {};
  }

  /// Starts a call, with no timer.
  template <class Request, class Reply>
  Result<rpc::ClientStream<Reply>> Open(const Context& ctx, rpc::Method<Request, Reply> method,
                                        const Request& request) const {
    auto stream = client_.Call(ctx, method, request);
    if (!stream) return checkConn(std::move(stream).error());
    return stream;
  }

 private:
  /// What to tell of a call that could not be started.
  static Error checkConn(Error error) {
    if (!rpc::HasCode(error, rpc::Code::kUnavailable)) return error;
    return Fail("couldn't connect to vesk daemon: %v", error);
  }

  /// Long enough for systemd to start the daemon, and for the daemon to read the pools.
  static constexpr std::chrono::seconds kStartTimeout{60};
  static constexpr std::chrono::seconds kSilenceTimeout{30};

  rpc::VeskLogClient client_ = rpc::NewVeskUnixSocketClient(config::SocketPath(), log::GetLevel());
};

}  // namespace vesk::cli::client
