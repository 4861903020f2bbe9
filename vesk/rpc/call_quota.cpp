#include "vesk/rpc/call_quota.h"

#include "vesk/i18n/messages.h"
#include "vesk/rpc/status.h"

namespace vesk::rpc {

Result<CallQuota::Ticket> CallQuota::Admit(uid_t uid) {
  if (uid == 0) return Ticket();
  const std::scoped_lock lock(mutex_);
  if (callers_.count(uid) >= kPerUser || callers_.size() >= kForAllUsers) {
    return Fail("too many requests in progress").WithKind(Code::kUnavailable);
  }
  callers_.insert(uid);
  return Ticket(nullptr, [this, uid](const void*) { release(uid); });
}

void CallQuota::release(uid_t uid) {
  const std::scoped_lock lock(mutex_);
  callers_.erase(callers_.find(uid));
}

}  // namespace vesk::rpc
