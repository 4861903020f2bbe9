#pragma once

#include <string>

#include "vesk/base/result.h"

/// The two ways in which veskd runs.
namespace vesk::daemon {

/// Serves on the socket that systemd hands over, or else on a new one at the path, until SIGINT, a
/// request to stop or a minute without calls. Call it before the process starts any thread.
Result<> Serve(const std::string& socket_path);

/// Prepares the boot without a server, for when there is none yet. Tells whether datasets changed.
Result<bool> PrepareBoot();

}  // namespace vesk::daemon
