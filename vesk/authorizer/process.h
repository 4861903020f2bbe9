#pragma once

#include <cstdint>

#include "vesk/base/result.h"

namespace vesk::authorizer {

/// A process's start time, in clock ticks since boot, from its open /proc/PID/stat.
Result<std::uint64_t> getStartTimeFromReader(int stat);

}  // namespace vesk::authorizer
