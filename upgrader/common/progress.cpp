#include "upgrader/common/progress.h"

namespace upgrader::common {

std::string to_string(ProgressPoint point) {
  switch (point) {
    case ProgressPoint::kChecking:
      return "CHECKING";
    case ProgressPoint::kPreparing:
      return "PREPARING";
    case ProgressPoint::kInstallingNewApps:
      return "INSTALLING NEW APPS";
    case ProgressPoint::kSoftwareChannels:
      return "SOFTWARE CHANNELS";
    case ProgressPoint::kInstallingUpgrades:
      return "INSTALLING UPGRADES";
    case ProgressPoint::kCleaning:
      return "CLEANING";
    case ProgressPoint::kFinishing:
      return "FINISHING";
  }
  return "INVALID PROGRESS POINT";
}

}  // namespace upgrader::common
