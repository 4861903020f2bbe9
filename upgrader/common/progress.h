#pragma once

#include <cstdint>
#include <string>

namespace upgrader::common {

/// The requirements check, then the stages of a run in their order. The values cross the bus.
enum class ProgressPoint : std::int32_t {
  kChecking = 1,
  kPreparing = 2,
  kInstallingNewApps = 3,
  kSoftwareChannels = 4,
  kInstallingUpgrades = 5,
  kCleaning = 6,
  kFinishing = 7,
};

/// The state of one stage. The values cross the bus.
enum class ProgressStatus : std::int32_t {
  kWaiting = 1,
  kWorking = 2,
  kDone = 3,
  kDoneWithErrors = 4,
};

/// The label of the point in a log file.
std::string to_string(ProgressPoint point);

}  // namespace upgrader::common
