#pragma once

#include <cstdint>
#include <string_view>

#include "vesk/base/result.h"

namespace vesk::log {

/// A logger shows the messages whose level is at most its own.
enum class Level : std::uint8_t { kPanic, kFatal, kError, kWarning, kInfo, kDebug, kTrace };

/// "panic" to "trace"; "unknown" for a value that is no level.
std::string_view LevelName(Level level);

/// Takes a name in any case, and "warn" for "warning".
Result<Level> ParseLevel(std::string_view name);

/// The level of the process's own log, on standard error. It starts at kInfo.
void SetLevel(Level level);
Level GetLevel();

}  // namespace vesk::log
