/*
 * Collects trace events as JSON text in one string, to which threads append under one mutex. Start
 * puts a first event into it, a Span adds a beginning and an end, and Stop takes the text away,
 * which ends the recording.
 */
#include "vesk/daemon/timeline.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include "vesk/base/format.h"
#include "vesk/log/request.h"

namespace vesk::daemon {
namespace {

/// A recording this large takes no new spans.
constexpr std::size_t kSizeLimit = std::size_t{64} << 20;

}  // namespace

// Names and request ids are printable ASCII, which %q quotes as JSON does.
Timeline::Span::Span(Timeline& timeline, const Context& ctx, std::string_view name)
    : timeline_(timeline) {
  const std::scoped_lock lock(timeline.mutex_);
  // The limit is checked for beginnings only, so a span that got in still gets its end.
  if (timeline.events_.empty() || timeline.events_.size() > kSizeLimit) return;
  recording_ = timeline.recordings_;
  const std::string id = log::IDFromContext(ctx).value_or("");
  timeline.append("B", Sprintf(R"(,"name":%q,"args":{"request":%q})", name, id));
}

Timeline::Span::~Span() {
  const std::scoped_lock lock(timeline_.mutex_);
  // A span that outlives its recording must not end in the next one, which lacks its beginning.
  if (!timeline_.events_.empty() && recording_ == timeline_.recordings_) timeline_.append("E", "");
}

void Timeline::Start() {
  const std::scoped_lock lock(mutex_);
  ++recordings_;
  // This event leaves the text non-empty, which marks the recording as running and lets append
  // begin with a comma.
  events_ =
      Sprintf(R"({"ph":"M","pid":%d,"name":"process_name","args":{"name":"veskd"}})", getpid());
}

std::string Timeline::Stop() {
  const std::scoped_lock lock(mutex_);
  return "{\"traceEvents\":[\n" + std::exchange(events_, {}) + "\n]}\n";
}

void Timeline::append(std::string_view phase, std::string_view members) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  events_ += ",\n";
  events_ += Sprintf(R"({"ph":%q,"pid":%d,"tid":%d,"ts":%d%s})", phase, getpid(), gettid(),
                     now / std::chrono::microseconds(1), members);
}

}  // namespace vesk::daemon
