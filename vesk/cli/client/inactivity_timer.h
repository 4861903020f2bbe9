#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vesk/base/context.h"

namespace vesk::cli::client {

/// Cancels a call when the daemon has been silent for too long.
class InactivityTimer {
 public:
  using Duration = std::chrono::steady_clock::duration;

  /// Allows `first` until the first Reset, and `later` after each.
  InactivityTimer(CancelFunc cancel, Duration first, Duration later);

  /// The daemon gave a sign of life.
  void Reset();

 private:
  bool waitForSign(const std::stop_token& stop, Duration interval);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool sign_ = false;
  std::jthread thread_;
};

}  // namespace vesk::cli::client
