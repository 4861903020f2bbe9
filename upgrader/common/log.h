#pragma once

#include <source_location>
#include <string_view>

namespace Glib {
class Exception;
}

namespace upgrader::common {

/// Diagnostics through GLib's log. Each begins with its caller's place: "runner:42: ".
void log_warning(std::string_view text,
                 std::source_location where = std::source_location::current());
void log_warning(const Glib::Exception& error,
                 std::source_location where = std::source_location::current());
void log_critical(std::string_view text,
                  std::source_location where = std::source_location::current());
void log_critical(const Glib::Exception& error,
                  std::source_location where = std::source_location::current());

}  // namespace upgrader::common
