/*
 * Maps log levels to names and back, and keeps the process's level in an atomic, so threads may
 * set and read it without a lock.
 */
#include "vesk/log/level.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"

namespace vesk::log {
namespace {

// In the order of Level, whose values serve as indices here; the two must change together.
constexpr std::array<std::string_view, 7> kNames = {"panic", "fatal", "error", "warning",
                                                    "info",  "debug", "trace"};

std::atomic<Level> process_level = Level::kInfo;

}  // namespace

std::string_view LevelName(Level level) {
  const auto index = static_cast<std::size_t>(level);
  return index < kNames.size() ? kNames[index] : "unknown";
}

Result<Level> ParseLevel(std::string_view name) {
  const std::string lower = ToLower(name);
  if (lower == "warn") return Level::kWarning;
  const auto* found = std::ranges::find(kNames, lower);
  if (found == kNames.end()) return Fail("not a valid log level: %q", name);
  // The position is the value: "error" is at 2, which is kError.
  return static_cast<Level>(found - kNames.begin());
}

void SetLevel(Level level) { process_level = level; }

Level GetLevel() { return process_level; }

}  // namespace vesk::log
