#pragma once

#include <string>
#include <vector>

namespace host {

using Log = std::vector<std::string>;

/// The lines logged since the last call, as "error eth0: text", or "info: text" with no device.
Log take_log();

}  // namespace host
