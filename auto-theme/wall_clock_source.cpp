#include "auto-theme/wall_clock_source.h"

#include <glibmm/main.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <utility>

namespace tirel::auto_theme {
namespace {

constexpr unsigned kPollMilliseconds = 1000;

gint64 unix_seconds() { return g_get_real_time() / G_USEC_PER_SEC; }

}  // namespace

WallClockSource::WallClockSource(const Glib::DateTime& now, const Glib::DateTime& expiry,
                                 CancelOnSet cancel_on_set, std::function<void()> callback)
    : expiry_(expiry.to_unix()),
      cancel_on_set_(cancel_on_set),
      callback_(std::move(callback)),
      descriptor_(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC)) {
  const auto fire = sigc::mem_fun(*this, &WallClockSource::dispatch);
  if (!arm_descriptor()) {
    wake_up_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &WallClockSource::poll_clock),
                                              kPollMilliseconds);
  } else if (unix_seconds() < now.to_unix()) {
    // The descriptor reports only those changes of the clock that come after it was armed.
    wake_up_ = Glib::signal_timeout().connect(fire, 0);
  } else {
    wake_up_ = Glib::signal_io().connect(sigc::hide(fire), descriptor_, Glib::IO_IN);
  }
}

WallClockSource::~WallClockSource() {
  wake_up_.disconnect();
  if (descriptor_ >= 0) close(descriptor_);
}

bool WallClockSource::arm_descriptor() const {
  const itimerspec when{.it_interval = {}, .it_value = {.tv_sec = expiry_, .tv_nsec = 0}};
  const int flags =
      TFD_TIMER_ABSTIME | (cancel_on_set_ == CancelOnSet::kYes ? TFD_TIMER_CANCEL_ON_SET : 0);
  return descriptor_ >= 0 && timerfd_settime(descriptor_, flags, &when, nullptr) == 0;
}

bool WallClockSource::poll_clock() {
  if (cancel_on_set_ == CancelOnSet::kNo && unix_seconds() < expiry_) return true;
  return dispatch();
}

bool WallClockSource::dispatch() {
  // Taken out first, so that it survives if it destroys this object.
  std::exchange(callback_, {})();
  return false;
}

}  // namespace tirel::auto_theme
