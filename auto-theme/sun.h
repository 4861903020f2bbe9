#pragma once

#include <glibmm/datetime.h>

#include <optional>

namespace tirel::auto_theme {

/// Degrees, positive to the north and to the east.
struct Position {
  double latitude;
  double longitude;
};

/// Fractional hours of local time: 6.5 is 06:30. They are not folded into 0..24, so far from the
/// time zone's meridian they can lie outside it.
struct SunHours {
  double sunrise;
  double sunset;
};

/// Sunrise and sunset on the day of `local_time` and in its time zone, by NOAA's solar equations.
///
/// Both are NaN on a day when the sun does not rise or does not set. A position that is out of
/// range or NaN is the caller's mistake: it gives a critical diagnostic and no result.
std::optional<SunHours> get_sunrise_sunset(const Glib::DateTime& local_time, Position position);

}  // namespace tirel::auto_theme
