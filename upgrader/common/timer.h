#pragma once

#include <chrono>

#include "upgrader/common/task.h"

namespace upgrader::common {

/// Where every pause, retry delay and deadline goes, so that a test need not sit through them.
class Timer {
 public:
  virtual ~Timer() = default;

  /// Ends after the interval. It never fails and never blocks the main loop.
  virtual Task<> nap(std::chrono::milliseconds interval) = 0;

  /// How long to wait at most for another process, which `limit` says. A test may shorten it, so
  /// that a peer that never answers is found out soon.
  virtual std::chrono::milliseconds deadline(std::chrono::milliseconds limit) const {
    return limit;
  }
};

class MainLoopTimer : public Timer {
 public:
  Task<> nap(std::chrono::milliseconds interval) override;
};

}  // namespace upgrader::common
