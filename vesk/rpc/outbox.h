#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "vesk/base/result.h"

namespace vesk::rpc {

/// What one call has still to send. It is all that a handler shares with the thread that serves
/// the connection. Only the header is waited for, and not for long: a handler starts its work once
/// the header is written, so that a caller whose request was taken hears so even if the daemon dies
/// at once.
/// Putting anything else in never waits: however slowly a caller reads, its handler runs to the
/// end.
class Outbox {
 public:
  /// How long a caller is given to read before it is taken to read no more: for its header to
  /// find room on the socket, and at a stop, for what its handlers left.
  static constexpr std::chrono::seconds kReadingTime{3};

  /// Log text that would leave more bytes than this waiting is left out, and the caller is told how
  /// much it missed.
  static constexpr std::size_t kLogLimit = std::size_t{8} << 20;

  /// gRPC cannot carry a status of 16 MiB. Of a confirmation's text, the lines before the last so
  /// many bytes go ahead as log text.
  static constexpr std::size_t kExplanationLimit = std::size_t{4} << 20;

  struct Header {
    std::string request_id;
  };
  struct Reply {
    std::string encoded;
    bool more = false;  ///< Another item follows at once.
  };
  struct Ending {
    Result<> outcome;
  };
  using Item = std::variant<Header, Reply, Ending>;

  // For any thread. Once the call has ended, sending fails and a further End does nothing.

  /// Returns once the connection's thread has written the header. Fails, and the call's work must
  /// not start, once the call has ended, when `stopping` is requested, or when the header is still
  /// unwritten after kReadingTime: a caller that does not read holds neither a thread nor the stop.
  Result<> SendHeader(std::string request_id, const std::stop_token& stopping);
  Result<> SendResult(std::string encoded);

  /// Sends the text as a log reply, made valid UTF-8. Empty text is not sent, since it would pass
  /// for the result, and neither is a keep-alive that would tell the caller nothing new.
  Result<> SendLog(std::string_view text);

  void End(Result<> outcome);

  // For the connection's thread.

  /// The next item. If there is none, `wake` is called once, from any thread, when there is.
  std::optional<Item> Take(std::function<void()> wake);

  /// The header is written.
  void HeaderWritten();

  /// Ends the call and forgets what was waiting: the caller is gone.
  void Abandon();

 private:
  // The caller holds mutex_.
  Result<> send(Item item);
  bool keepAliveIsNews();
  void reportLeftOut();
  Error fitInStatus(Error error);
  void push(Item item);

  std::mutex mutex_;
  std::condition_variable_any header_written_changed_;
  bool header_written_ = false;
  std::deque<Item> items_;
  std::size_t waiting_bytes_ = 0;
  std::size_t left_out_ = 0;
  std::size_t keep_alives_ = 0;
  std::chrono::steady_clock::time_point last_keep_alive_;
  bool ended_ = false;
  std::function<void()> wake_;
};

}  // namespace vesk::rpc
