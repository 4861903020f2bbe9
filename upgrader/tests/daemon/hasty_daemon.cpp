// The daemon with another timer, so that a test of eleven tries takes no time, and one of a peer
// that never answers little.

#include <algorithm>
#include <fstream>

#include "upgrader/common/timer.h"
#include "upgrader/daemon/application.h"

namespace {

class HastyTimer : public upgrader::common::MainLoopTimer {
 public:
  upgrader::common::Task<> nap(std::chrono::milliseconds interval) override {
    std::ofstream("/run/upgrader-naps", std::ios::app) << interval.count() << '\n';
    // Not quite nothing: what the daemon polls for must get the time to happen.
    return MainLoopTimer::nap(std::chrono::milliseconds(25));
  }

  /// Long enough for whatever the package service does here, even under a sanitizer.
  std::chrono::milliseconds deadline(std::chrono::milliseconds limit) const override {
    return std::min<std::chrono::milliseconds>(limit, std::chrono::seconds(20));
  }
};

}  // namespace

int main(int argc, char** argv) {
  HastyTimer timer;
  return upgrader::daemon::run_application(argc, argv, timer);
}
