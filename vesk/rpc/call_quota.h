#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

#include "vesk/base/result.h"

namespace vesk::rpc {

/// Bounds the calls, and so the threads and unread replies, that anybody but root can have open.
class CallQuota {
 public:
  static constexpr std::size_t kPerUser = 64;
  static constexpr std::size_t kForAllUsers = 192;

  /// One call's place, which is free again when the last copy goes. The quota must outlive it.
  using Ticket = std::shared_ptr<const void>;

  Result<Ticket> Admit(uid_t uid);

 private:
  void release(uid_t uid);

  std::mutex mutex_;
  std::multiset<uid_t> callers_;
};

}  // namespace vesk::rpc
