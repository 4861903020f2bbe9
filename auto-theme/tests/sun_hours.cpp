// Reads lines of "ZONE UNIX_TIME LATITUDE LONGITUDE" and prints the sunrise and sunset of each.

#include <glibmm/timezone.h>

#include <iostream>
#include <string>

#include "auto-theme/sun.h"

int main() {
  using namespace tirel::auto_theme;
  std::string zone;
  gint64 time = 0;
  Position position{};
  while (std::cin >> zone >> time >> position.latitude >> position.longitude) {
    const auto local =
        Glib::DateTime::create_now_utc(time).to_timezone(Glib::TimeZone::create(zone));
    const SunHours hours = get_sunrise_sunset(local, position).value();
    std::cout << hours.sunrise << ' ' << hours.sunset << '\n';
  }
}
