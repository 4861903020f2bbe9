/*
 * Counts the calls and reports in progress by uid, all under one mutex. Admitting a call takes its
 * place at once or fails, while a report's place is waited for. A ticket's destructor gives back
 * whatever the call held and wakes the waiters.
 */
#include "vesk/rpc/call_quota.h"

#include "vesk/i18n/messages.h"
#include "vesk/rpc/status.h"

namespace vesk::rpc {

bool CallQuota::Places::TryTake(uid_t uid) {
  if (uid == 0) return true;
  if (holders_.count(uid) >= limit_.per_user) return false;
  if (holders_.size() >= limit_.for_all_users) return false;
  holders_.insert(uid);
  return true;
}

void CallQuota::Places::Release(uid_t uid) {
  // Erases one entry through an iterator, because erasing by value would drop every place the uid
  // holds.
  if (uid != 0) holders_.erase(holders_.find(uid));
}

Result<std::shared_ptr<CallQuota::Ticket>> CallQuota::Admit(uid_t uid) {
  const std::scoped_lock lock(mutex_);
  if (!calls_.TryTake(uid)) {
    return Fail("too many requests in progress").WithKind(Code::kUnavailable);
  }
  return std::make_shared<Ticket>(*this, uid);
}

void CallQuota::Close() {
  const std::scoped_lock lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

Result<> CallQuota::Ticket::AwaitRoomForReport(const Context& ctx) {
  std::unique_lock lock(quota_.mutex_);
  quota_.changed_.wait(lock, ctx.Token(), [&] {
    // The place is taken inside the predicate, under the lock, so two waiters woken together
    // cannot both claim the last one.
    if (!has_report_ && !ctx.Cancelled()) has_report_ = quota_.reports_.TryTake(uid_);
    return has_report_ || quota_.closed_;
  });
  if (has_report_) return {};
  return ctx.Cancelled() ? CancellationError() : StoppingError();
}

CallQuota::Ticket::~Ticket() {
  const std::scoped_lock lock(quota_.mutex_);
  quota_.calls_.Release(uid_);
  if (!has_report_) return;
  quota_.reports_.Release(uid_);
  quota_.changed_.notify_all();
}

}  // namespace vesk::rpc
