#include "vesk/rpc/outbox.h"

#include <utility>

#include "vesk/base/context.h"
#include "vesk/base/utf8.h"
#include "vesk/i18n/messages.h"
#include "vesk/log/request.h"
#include "vesk/rpc/status.h"
#include "vesk/rpc/vesk.pb.h"

namespace vesk::rpc {
namespace {

/// A scan hides three lines a dataset, and a reply for each would cost more than the scan does. So
/// after its first few, a call's keep-alives are spaced out.
constexpr std::size_t kUnspacedKeepAlives = 100;
constexpr std::chrono::milliseconds kKeepAliveSpacing(10);

/// `log` is field 1 of every reply type, so this one encoding serves all calls.
Outbox::Reply logReply(std::string_view text) {
  LogResponse reply;
  reply.set_log(ToValidUtf8(text));
  return {.encoded = reply.SerializeAsString()};
}

std::size_t sizeOf(const Outbox::Item& item) {
  const auto* reply = std::get_if<Outbox::Reply>(&item);
  return sizeof item + (reply != nullptr ? reply->encoded.size() : 0);
}

}  // namespace

Result<> Outbox::SendHeader(std::string request_id, const std::stop_token& stopping) {
  std::unique_lock lock(mutex_);
  VESK_TRY(send(Header{std::move(request_id)}));
  // The header waits only behind replies to the same caller that it has not read: the socket is
  // full. It may still go out later, and the caller then reads why its call failed.
  const auto deadline = std::chrono::steady_clock::now() + kReadingTime;
  header_written_changed_.wait_until(lock, stopping, deadline,
                                     [this] { return header_written_ || ended_; });
  if (header_written_) return {};
  if (ended_) return Fail("the call has ended");
  // Not StoppingError: a caller that reads its header after all would take that for a daemon that
  // ended in the middle of the work.
  if (stopping.stop_requested()) return Fail("the daemon is stopping");
  return Fail("the caller does not read what it is sent");
}

Result<> Outbox::SendResult(std::string encoded) {
  const std::scoped_lock lock(mutex_);
  return send(Reply{.encoded = std::move(encoded)});
}

Result<> Outbox::SendLog(std::string_view text) {
  const std::scoped_lock lock(mutex_);
  if (text.empty() || (text == log::KeepAliveText && !keepAliveIsNews())) return {};
  if (waiting_bytes_ + text.size() <= kLogLimit) return send(logReply(text));
  ++left_out_;
  return {};
}

void Outbox::End(Result<> outcome) {
  const std::scoped_lock lock(mutex_);
  if (std::exchange(ended_, true)) return;
  reportLeftOut();
  if (!outcome) outcome = fitInStatus(std::move(outcome).error());
  push(Ending{std::move(outcome)});
}

std::optional<Outbox::Item> Outbox::Take(std::function<void()> wake) {
  const std::scoped_lock lock(mutex_);
  if (items_.empty()) {
    wake_ = std::move(wake);
    return std::nullopt;
  }
  Item item = std::move(items_.front());
  items_.pop_front();
  waiting_bytes_ -= sizeOf(item);
  if (auto* reply = std::get_if<Reply>(&item)) reply->more = !items_.empty();
  return item;
}

void Outbox::HeaderWritten() {
  const std::scoped_lock lock(mutex_);
  header_written_ = true;
  header_written_changed_.notify_all();
}

void Outbox::Abandon() {
  const std::scoped_lock lock(mutex_);
  ended_ = true;
  items_.clear();
  waiting_bytes_ = 0;
  push(Ending{CancellationError()});
  header_written_changed_.notify_all();
}

Result<> Outbox::send(Item item) {
  if (ended_) return Fail("the call has ended");
  reportLeftOut();
  push(std::move(item));
  return {};
}

bool Outbox::keepAliveIsNews() {
  if (!items_.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (keep_alives_ >= kUnspacedKeepAlives && now < last_keep_alive_ + kKeepAliveSpacing) {
    return false;
  }
  ++keep_alives_;
  last_keep_alive_ = now;
  return true;
}

void Outbox::reportLeftOut() {
  if (left_out_ == 0) return;
  push(logReply(Translatef("Log lines left out, because too much was waiting to be read: %d\n",
                           std::exchange(left_out_, 0))));
}

Error Outbox::fitInStatus(Error error) {
  const auto* needed = error.As<UserConfirmationNeeded>();
  if (needed == nullptr || needed->explanation.size() <= kExplanationLimit) return error;

  const std::string_view text = needed->explanation;
  std::size_t cut = text.size() - kExplanationLimit;
  if (const auto line_end = text.find('\n', cut); line_end < text.size() - 1) cut = line_end + 1;
  push(logReply(text.substr(0, cut)));
  return Error(error.Message()).WithKind(UserConfirmationNeeded{std::string(text.substr(cut))});
}

void Outbox::push(Item item) {
  waiting_bytes_ += sizeOf(item);
  items_.push_back(std::move(item));
  if (wake_) std::exchange(wake_, nullptr)();
}

}  // namespace vesk::rpc
