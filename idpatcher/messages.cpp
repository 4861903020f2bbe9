/*
 * Formats printf-style text, either into an error value for the caller to return or onto stderr if
 * `verbose` admits its level.
 */
#include "idpatcher/messages.h"

#include <cstdarg>
#include <cstdio>

namespace idpatcher {

std::unexpected<std::string> failure(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // This first pass only measures the text.
  std::string line(std::vsnprintf(nullptr, 0, format, arguments), '\0');
  va_end(arguments);

  // The first pass used up the argument list, so it must be started again.
  va_start(arguments, format);
  std::vsnprintf(line.data(), line.size() + 1, format, arguments);
  va_end(arguments);
  return std::unexpected(std::move(line));
}

void eprintf(Level level, const char* format, ...) {
  if (verbose < level) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

}  // namespace idpatcher
