#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "vesk/base/result.h"
#include "vesk/daemon/timeline.h"

namespace vesk::daemon {

/// Captures what the whole process does. One capture of each type can run at a time.
class Profiler {
 public:
  explicit Profiler(Timeline& timeline) : timeline_(timeline) {}

  /// Captures for as long as `wait` takes, and returns the file's content:
  ///
  ///     cpu    stack samples, for google-pprof
  ///     mem    the allocations made meanwhile that are still live, for jeprof
  ///     trace  the Timeline
  Result<std::string> Capture(std::string_view type, const std::function<void()>& wait);

 private:
  Timeline& timeline_;
  std::mutex cpu_;
  std::mutex mem_;
  std::mutex trace_;
};

}  // namespace vesk::daemon
