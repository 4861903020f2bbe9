/*
 * Formats each message into a line without its newline and appends it to a shared list, which
 * take_log hands over and leaves empty. A mutex guards the list.
 */
#include "drivers/host/log.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "drivers/host/fault.h"
#include "drivers/host/kernel.h"

namespace {

constexpr std::array kLevelNames = {"error", "warning", "notice", "info", "debug"};

std::mutex log_lock;
host::Log lines;

}  // namespace

host::Log host::take_log() {
  const std::lock_guard lock(log_lock);
  return std::exchange(lines, {});
}

void host_log(host_log_level level, const char* source, const char* format, ...) {
  // Text beyond 1023 characters is cut, and unless the cut falls just after a newline, the check
  // below faults.
  std::array<char, 1024> text;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);

  // Levels start at 3, so HOST_LOG_DEBUG, which is 7, picks entry 4, "debug".
  std::string line = kLevelNames[level - HOST_LOG_ERROR];
  if (*source) line.append(" ").append(source);
  line.append(": ").append(text.data());
  host::require(line.ends_with('\n'), "a log line has no end");
  line.pop_back();

  const std::lock_guard lock(log_lock);
  lines.push_back(std::move(line));
}
