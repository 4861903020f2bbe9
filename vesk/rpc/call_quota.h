#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

#include "vesk/base/context.h"
#include "vesk/base/result.h"

namespace vesk::rpc {

/// Bounds the calls, and so the threads and unread replies, that anybody but root can have open.
class CallQuota {
 public:
  struct Limit {
    std::size_t per_user;
    std::size_t for_all_users;
  };
  static constexpr Limit kCalls{64, 192};

  /// A report grows with the pools, to a hundred megabytes and more. So only a few calls may be
  /// making one or waiting for it to be read.
  static constexpr Limit kReports{2, 6};

  /// One call's place, which is free again when this goes. The quota must outlive it.
  class Ticket {
   public:
    Ticket(CallQuota& quota, uid_t uid) : quota_(quota), uid_(uid) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

    /// Waits until the call may make a report. Fails if `ctx` is cancelled or the quota closed.
    Result<> AwaitRoomForReport(const Context& ctx);

   private:
    CallQuota& quota_;
    const uid_t uid_;
    bool has_report_ = false;
  };

  Result<std::shared_ptr<Ticket>> Admit(uid_t uid);

  /// From now on nothing waits for room, since that is to wait for a caller to read.
  void Close();

 private:
  /// Who holds the places of one kind. Root needs none.
  class Places {
   public:
    explicit Places(Limit limit) : limit_(limit) {}

    bool TryTake(uid_t uid);
    void Release(uid_t uid);

   private:
    const Limit limit_;
    std::multiset<uid_t> holders_;
  };

  std::mutex mutex_;
  std::condition_variable_any changed_;
  Places calls_{kCalls};
  Places reports_{kReports};
  bool closed_ = false;
};

}  // namespace vesk::rpc
