#pragma once

#include <chrono>

#include "upgrader/common/task.h"

namespace upgrader::common {

/// Where every pause and retry delay goes, so that a test need not sit through them.
class Timer {
 public:
  virtual ~Timer() = default;

  /// Ends after the interval. It never fails and never blocks the main loop.
  virtual Task<> nap(std::chrono::milliseconds interval) = 0;
};

class MainLoopTimer : public Timer {
 public:
  Task<> nap(std::chrono::milliseconds interval) override;
};

}  // namespace upgrader::common
