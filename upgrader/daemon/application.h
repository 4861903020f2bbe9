#pragma once

#include "upgrader/common/timer.h"

namespace upgrader::daemon {

/// Owns the daemon's name on the system bus and serves calls until none has come, and no operation
/// has run, for five seconds. The operations pause through the timer. Returns the exit status.
int run_application(int argc, char** argv, common::Timer& timer);

}  // namespace upgrader::daemon
