#include "upgrader/daemon/overall_progress.h"

#include <array>

namespace upgrader::daemon {
namespace {

using enum common::ProgressPoint;

/// A point's share of the whole, in per cent.
struct Weight {
  common::ProgressPoint point;
  int with_applications;
  int without;
};

constexpr auto kWeights = std::to_array<Weight>({
    {kPreparing, 5, 5},
    {kInstallingNewApps, 35, 0},
    {kSoftwareChannels, 10, 10},
    {kInstallingUpgrades, 35, 70},
    {kCleaning, 10, 10},
    {kFinishing, 5, 5},
});

}  // namespace

double overall_progress(common::ProgressPoint point, double fraction, bool with_applications) {
  int before = 0;
  for (const auto& weight : kWeights) {
    const int share = with_applications ? weight.with_applications : weight.without;
    if (weight.point == point) return (before + (share * fraction)) / 100;
    before += share;
  }
  return 0;
}

}  // namespace upgrader::daemon
