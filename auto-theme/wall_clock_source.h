#pragma once

#include <glibmm/datetime.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <functional>

namespace tirel::auto_theme {

/// Calls back once, from the default main context, when the wall clock reaches a given second.
/// Unlike an ordinary timeout it keeps counting while the machine is suspended.
///
/// It sleeps on a timer descriptor. If it cannot have one it looks at the clock once a second, and
/// with CancelOnSet::kYes fires at the first look, as it cannot tell whether the clock was set.
class WallClockSource : public sigc::trackable {
 public:
  /// Whether to fire early when the system clock is set.
  enum class CancelOnSet : bool { kNo, kYes };

  /// `now` is the reading from which `expiry` was worked out: if the clock has gone back since,
  /// the source fires at once. The callback may destroy the source.
  WallClockSource(const Glib::DateTime& now, const Glib::DateTime& expiry,
                  CancelOnSet cancel_on_set, std::function<void()> callback);
  WallClockSource(const WallClockSource&) = delete;
  WallClockSource& operator=(const WallClockSource&) = delete;
  ~WallClockSource();

 private:
  [[nodiscard]] bool arm_descriptor() const;

  /// These return whether the main loop is to call them again.
  bool poll_clock();
  bool dispatch();

  gint64 expiry_;
  CancelOnSet cancel_on_set_;
  std::function<void()> callback_;
  int descriptor_;
  sigc::connection wake_up_;
};

}  // namespace tirel::auto_theme
