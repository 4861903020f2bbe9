#pragma once

#include "upgrader/common/timer.h"
#include "upgrader/daemon/operation.h"

namespace upgrader::daemon {

/// Refreshes the package cache and tells whether the upgrader itself has a newer package. When it
/// cannot find out, the answer is no.
class UpdatesChecker : public Operation {
 public:
  explicit UpdatesChecker(common::Timer& timer) : timer_(timer) {}

  common::Task<Signal> run() override;

 private:
  common::Task<bool> check_has_updates();

  common::Timer& timer_;
};

}  // namespace upgrader::daemon
