#include "auto-theme/sun.h"

#include <cmath>
#include <numbers>

namespace tirel::auto_theme {
namespace {

constexpr double radians(double angle) { return angle * (std::numbers::pi / 180); }
constexpr double degrees(double angle) { return angle * (180 / std::numbers::pi); }

/// The cosine of 90.833°: refraction and the sun's radius put its centre 0.833° below the horizon
/// when its edge appears.
constexpr double kCosZenithAtSunrise = -0.01453808050249674;

struct SolarCoordinates {
  double declination;       ///< Radians.
  double equation_of_time;  ///< Minutes by which a sundial is ahead of mean time.
};

/// Julian centuries from the epoch J2000 to the midnight that begins the local day.
double julian_century(const Glib::DateTime& local_time, double zone_hours) {
  const auto origin = Glib::DateTime::create_utc(1900, 1, 1, 0, 0, 0);
  const Glib::TimeSpan on_local_clock = local_time.difference(origin) + local_time.get_utc_offset();
  const Glib::TimeSpan days = on_local_clock / G_TIME_SPAN_DAY + 2;
  const double julian_day = static_cast<double>(days) + 2415018.5 - zone_hours / 24;
  return (julian_day - 2451545) / 36525;
}

SolarCoordinates solar_coordinates(double t) {
  using std::cos;
  using std::sin;

  const double mean_longitude = std::fmod(280.46646 + t * (36000.76983 + 0.0003032 * t), 360);
  const double anomaly = radians(357.52911 + t * (35999.05029 - 0.0001537 * t));
  const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double centre = sin(anomaly) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                        sin(2 * anomaly) * (0.019993 - 0.000101 * t) + sin(3 * anomaly) * 0.000289;

  const double lunar_node = radians(125.04 - 1934.136 * t);
  const double apparent_longitude =
      radians(mean_longitude + centre - 0.00569 - 0.00478 * sin(lunar_node));
  const double mean_obliquity =
      23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
  const double obliquity = radians(mean_obliquity + 0.00256 * cos(lunar_node));

  const double y = std::pow(std::tan(obliquity / 2), 2);
  const double longitude = radians(mean_longitude);
  const double lead = y * sin(2 * longitude) - 2 * eccentricity * sin(anomaly) +
                      4 * eccentricity * y * sin(anomaly) * cos(2 * longitude) -
                      0.5 * y * y * sin(4 * longitude) -
                      1.25 * eccentricity * eccentricity * sin(2 * anomaly);

  return {.declination = std::asin(sin(obliquity) * sin(apparent_longitude)),
          .equation_of_time = 4 * degrees(lead)};
}

/// Degrees that the earth turns between sunrise and noon; NaN during polar day and night.
double sunrise_hour_angle(double latitude, double declination) {
  return degrees(std::acos(kCosZenithAtSunrise / (std::cos(latitude) * std::cos(declination)) -
                           std::tan(latitude) * std::tan(declination)));
}

}  // namespace

std::optional<SunHours> get_sunrise_sunset(const Glib::DateTime& local_time, Position position) {
  const auto [pos_lat, pos_long] = position;
  g_return_val_if_fail(pos_lat <= 90.f && pos_lat >= -90.f, std::nullopt);
  g_return_val_if_fail(pos_long <= 180.f && pos_long >= -180.f, std::nullopt);

  const double zone_hours = static_cast<double>(local_time.get_utc_offset()) / G_TIME_SPAN_HOUR;
  const SolarCoordinates sun = solar_coordinates(julian_century(local_time, zone_hours));

  // In minutes; the earth turns one degree in four of them.
  const double noon = 720 - 4 * pos_long - sun.equation_of_time + 60 * zone_hours;
  const double half_day = 4 * sunrise_hour_angle(radians(pos_lat), sun.declination);
  return SunHours{.sunrise = (noon - half_day) / 60, .sunset = (noon + half_day) / 60};
}

}  // namespace tirel::auto_theme
