#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vesk::daemon {

/// Says when it is time to stop: after a stretch without a call in flight, or at a time set for it.
class Idler {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts timing. `stop` is called once at most, on the idler's own thread.
  Idler(Clock::duration timeout, std::function<void()> stop);

  /// Holds the timer until the returned function is called. Neither ever waits for the timer.
  std::function<void()> TrackRequest();

  /// Stops after the delay, whatever is in flight.
  void StopAfter(Clock::duration delay);

 private:
  void endRequest();

  /// False if the idler is destroyed first.
  bool waitForDeadline(const std::stop_token& destroyed);

  /// The caller holds mutex_.
  Clock::time_point deadline() const;

  const Clock::duration timeout_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int requests_in_flight_ = 0;
  Clock::time_point idle_since_ = Clock::now();
  Clock::time_point stop_at_ = Clock::time_point::max();
  std::jthread thread_;
};

}  // namespace vesk::daemon
