#pragma once

#include "upgrader/common/progress.h"

namespace upgrader::daemon {

/// How far a run has come, from 0 to 1, when that fraction of the point is done.
double overall_progress(common::ProgressPoint point, double fraction, bool with_applications);

}  // namespace upgrader::daemon
