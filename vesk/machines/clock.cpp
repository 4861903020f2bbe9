/*
 * Turns last-used stamps, which are Unix seconds, into times, and times into local text. The text
 * functions break a time down with calendarOf and share the date helper, so the special treatment
 * of kZeroTime holds in each of them.
 */
#include "vesk/machines/clock.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "vesk/base/format.h"

namespace vesk::machines {
namespace {

// Midnight at the start of the last day, not its end, so that a zone ahead of UTC cannot push the
// local year to five digits.
constexpr Time kLastTime = std::chrono::sys_days(std::chrono::year(9999) / 12 / 31);

std::tm calendarOf(Time time) {
  const std::time_t seconds = unixSeconds(time);
  std::tm calendar{};
  // In a zone west of Greenwich, local time would put this instant in the year 0.
  if (time == kZeroTime) {
    gmtime_r(&seconds, &calendar);
    calendar.tm_zone = "UTC";
  } else {
    localtime_r(&seconds, &calendar);
  }
  return calendar;
}

std::string dateAndTime(const std::tm& at, char separator) {
  return Sprintf("%04d-%02d-%02d%s%02d:%02d:%02d", at.tm_year + 1900, at.tm_mon + 1, at.tm_mday,
                 separator, at.tm_hour, at.tm_min, at.tm_sec);
}

std::string zoneOffset(const std::tm& at, std::string_view separator) {
  // The sign is printed apart, so -12600 seconds becomes 210 minutes and then "-03:30".
  const auto minutes = std::abs(at.tm_gmtoff) / 60;
  return Sprintf("%s%02d%s%02d", at.tm_gmtoff < 0 ? '-' : '+', minutes / 60, separator,
                 minutes % 60);
}

}  // namespace

Time TimeAdapter::Now() const {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

Time timeFromStamp(std::int64_t seconds) {
  // Without this, 0 would come out as 1970. A negative stamp such as -5 is still a time, just
  // before 1970.
  if (seconds == 0) return kZeroTime;
  return std::clamp(Time(std::chrono::seconds(seconds)), kZeroTime, kLastTime);
}

std::string currentStamp() { return std::to_string(unixSeconds(TimeAdapter().Now())); }

Time midnightOf(Time time) {
  std::tm day = calendarOf(time);
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  day.tm_isdst = -1;  // The clocks may have changed since midnight.
  return Time(std::chrono::seconds(std::mktime(&day)));
}

std::string dateText(Time time) { return dateAndTime(calendarOf(time), ' '); }

std::string longText(Time time) {
  const std::tm at = calendarOf(time);
  return Sprintf("%s %s %s", dateAndTime(at, ' '), zoneOffset(at, ""), at.tm_zone);
}

std::string rfc3339Text(Time time) {
  const std::tm at = calendarOf(time);
  return dateAndTime(at, 'T') + (at.tm_gmtoff == 0 ? "Z" : zoneOffset(at, ":"));
}

}  // namespace vesk::machines
