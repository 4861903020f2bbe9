#pragma once

#include <gio/gio.h>
#include <glibmm/error.h>

#include <string>
#include <utility>

namespace upgrader::common {

/// An error of the I/O domain. Catch `Glib::Error`, and tell errors apart with `matches`.
inline Glib::Error io_error(GIOErrorEnum code, const std::string& message) {
  return {G_IO_ERROR, code, message};
}

/// Calls a C function whose last parameter is a `GError**`, and throws the error that it sets.
template <typename Function, typename... Arguments>
auto checked(Function function, Arguments&&... arguments) {
  GError* error = nullptr;
  auto result = function(std::forward<Arguments>(arguments)..., &error);
  if (error != nullptr) throw Glib::Error(error);
  return result;
}

}  // namespace upgrader::common
