/*
 * A thread sleeps until the deadline and then calls `stop`, while calls and StopAfter move that
 * deadline under mutex_.
 */
#include "vesk/daemon/idler.h"

#include <algorithm>
#include <utility>

#include "vesk/log/log.h"

namespace vesk::daemon {

Idler::Idler(Clock::duration timeout, std::function<void()> stop)
    : timeout_(timeout), thread_([this, stop = std::move(stop)](const std::stop_token& destroyed) {
        // mutex_ is free again when `stop` runs, so calls that end during the stop can still get
        // through endRequest.
        if (waitForDeadline(destroyed)) stop();
      }) {}

std::function<void()> Idler::TrackRequest() {
  const std::scoped_lock lock(mutex_);
  ++requests_in_flight_;
  return [this] { endRequest(); };
}

void Idler::endRequest() {
  log::Debugf({}, "Reset idle timeout to %s", timeout_);
  const std::scoped_lock lock(mutex_);
  --requests_in_flight_;
  idle_since_ = Clock::now();
  changed_.notify_one();
}

void Idler::StopAfter(Clock::duration delay) {
  const std::scoped_lock lock(mutex_);
  // The earlier time wins, so a second request cannot put off a stop already set.
  stop_at_ = std::min(stop_at_, Clock::now() + delay);
  changed_.notify_one();
}

Idler::Clock::time_point Idler::deadline() const {
  return requests_in_flight_ > 0 ? stop_at_ : std::min(stop_at_, idle_since_ + timeout_);
}

bool Idler::waitForDeadline(const std::stop_token& destroyed) {
  std::unique_lock lock(mutex_);
  for (auto until = deadline(); Clock::now() < until; until = deadline()) {
    // Wakes early only if the deadline has come nearer; one that moved away is noticed once
    // `until` has passed. With a timeout of 60 s, a call from 50 s to 55 s lets the thread wake at
    // 60 s, find 115 s and wait again.
    changed_.wait_until(lock, destroyed, until, [&] { return deadline() < until; });
    if (destroyed.stop_requested()) return false;
  }
  if (Clock::now() < stop_at_) log::Debugf({}, "Idle timeout expired");
  return true;
}

}  // namespace vesk::daemon
