#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vesk::machines {

using Time = std::chrono::sys_seconds;

/// The first instant of the year 1. It stands for "never".
inline constexpr Time kZeroTime{std::chrono::seconds(-62'135'596'800)};

/// The clock by which states grow old.
class Nower {
 public:
  virtual ~Nower() = default;
  virtual Time Now() const = 0;
};

class TimeAdapter final : public Nower {
 public:
  Time Now() const override;
};

/// The time that a last-used property stands for: kZeroTime for 0. Any number can be written into a
/// property, so the result is held within the years 1 to 9999.
Time timeFromStamp(std::int64_t seconds);

/// The system's time as the value of a last-used property.
std::string currentStamp();

inline std::int64_t unixSeconds(Time time) { return time.time_since_epoch().count(); }

/// The start of the local day.
Time midnightOf(Time time);

/// These print local time, and kZeroTime as the year 1 whatever the zone.
std::string dateText(Time time);     ///< 2020-04-28 13:45:07
std::string longText(Time time);     ///< 2020-04-28 13:45:07 +0200 CEST
std::string rfc3339Text(Time time);  ///< 2020-04-28T13:45:07+02:00

}  // namespace vesk::machines
