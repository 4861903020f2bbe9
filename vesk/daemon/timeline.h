#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "vesk/base/context.h"

namespace vesk::daemon {

/// What each thread did and when, in the Chrome trace-event JSON form that Perfetto and
/// chrome://tracing read. It records only between Start and Stop.
class Timeline {
 public:
  /// A named stretch of the current thread's work for a request. Spans nest.
  class Span {
   public:
    Span(Timeline& timeline, const Context& ctx, std::string_view name);
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;
    ~Span();

   private:
    Timeline& timeline_;
    std::uint64_t recording_ = 0;  ///< The one that holds its beginning, if any.
  };

  void Start();
  std::string Stop();

 private:
  /// The caller holds mutex_.
  void append(std::string_view phase, std::string_view members);

  std::mutex mutex_;
  std::uint64_t recordings_ = 0;
  std::string events_;  ///< Empty when not recording.
};

}  // namespace vesk::daemon
