/*
 * Watches for silence on a thread of its own, which calls cancel at most once.
 */
#include "vesk/cli/client/inactivity_timer.h"

#include "vesk/log/log.h"

namespace vesk::cli::client {

InactivityTimer::InactivityTimer(CancelFunc cancel, Duration first, Duration later)
    : thread_([this, cancel = std::move(cancel), first, later](const std::stop_token& stop) {
        Duration interval = first;
        while (waitForSign(stop, interval)) interval = later;
        // Destroying the timer also ends the wait without a sign; a call that is over must not be
        // reported as silent.
        if (stop.stop_requested()) return;
        log::Debugf({}, "Didn't receive any information from service in %s", interval);
        cancel();
      }) {}

void InactivityTimer::Reset() {
  const std::lock_guard lock(mutex_);
  sign_ = true;
  changed_.notify_one();
}

bool InactivityTimer::waitForSign(const std::stop_token& stop, Duration interval) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, stop, interval, [this] { return sign_; });
  // Clearing the sign makes the next interval need a new Reset.
  return std::exchange(sign_, false);
}

}  // namespace vesk::cli::client
