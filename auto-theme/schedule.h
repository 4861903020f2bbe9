#pragma once

#include <glibmm/datetime.h>

#include <optional>

#include "auto-theme/sun.h"

namespace tirel::auto_theme {

/// The time of day in hours, to the whole second.
double fractional_hour(const Glib::DateTime& time);

/// The hours after `from` up to and including `to`, across midnight if `from` is the later one.
struct NightWindow {
  double from;
  double to;

  [[nodiscard]] bool contains(double hour) const;
};

/// The last known sunrise and sunset. They outlast polar days and a position that is lost.
class SunSchedule {
 public:
  /// Recomputes the hours, and tells whether either moved by more than a minute.
  bool update(const Glib::DateTime& now, Position position);

  /// Sunset to sunrise, once both are known and after midnight.
  [[nodiscard]] std::optional<NightWindow> night() const;

 private:
  SunHours hours_{.sunrise = -1, .sunset = -1};
};

}  // namespace tirel::auto_theme
