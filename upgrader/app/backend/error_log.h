#pragma once

#include <string>

#include "upgrader/common/task.h"

namespace upgrader::backend {

/// A log file of the daemon as whole lines of valid UTF-8, fit to show and to send. A file that
/// cannot be read gives the empty text.
common::Task<std::string> read_error_log(std::string path);

}  // namespace upgrader::backend
