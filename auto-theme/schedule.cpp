#include "auto-theme/schedule.h"

#include <cmath>

namespace tirel::auto_theme {
namespace {

constexpr double kOneMinute = 1.0F / 60;

/// Takes `fresh` unless it is within a minute of `known`, or NaN.
bool follow(double& known, double fresh) {
  const bool moved = std::abs(known - fresh) > kOneMinute;
  if (moved) known = fresh;
  return moved;
}

}  // namespace

double fractional_hour(const Glib::DateTime& time) {
  return time.get_hour() + time.get_minute() / 60.0 + time.get_second() / 3600.0;
}

bool NightWindow::contains(double hour) const {
  const double end = from > to ? to + 24 : to;
  if (hour < from && hour < end) hour += 24;
  return from < hour && hour <= end;
}

bool SunSchedule::update(const Glib::DateTime& now, Position position) {
  // That is how the settings say that no position is known.
  if (std::abs(position.latitude) > 90 || std::abs(position.longitude) > 180) return false;

  const std::optional<SunHours> fresh = get_sunrise_sunset(now, position);
  if (!fresh) {
    g_warning("failed to get sunset/sunrise for %.3f,%.3f", position.latitude, position.longitude);
    return false;
  }
  const bool sunrise_moved = follow(hours_.sunrise, fresh->sunrise);
  const bool sunset_moved = follow(hours_.sunset, fresh->sunset);
  return sunrise_moved || sunset_moved;
}

std::optional<NightWindow> SunSchedule::night() const {
  if (hours_.sunrise <= 0 || hours_.sunset <= 0) return std::nullopt;
  // Samoa, Tonga and Kiribati keep the date of the far side of the date line, which puts their
  // sun hours a whole day late.
  const double excess = hours_.sunrise >= 24 ? 24 : 0;
  return NightWindow{.from = hours_.sunset - excess, .to = hours_.sunrise - excess};
}

}  // namespace tirel::auto_theme
