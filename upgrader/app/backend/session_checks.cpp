#include "upgrader/app/backend/session_checks.h"

#include <glibmm/fileutils.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "upgrader/common/log.h"

namespace upgrader::backend {

constexpr std::array kLiveMarkers{"BOOT_IMAGE=/lumbra", "pervasia", "boot=lumbra", "boot=live",
                                  "rd.live.image"};

bool is_live_session() {
  try {
    const std::string command_line = Glib::file_get_contents("/proc/cmdline");
    return std::ranges::any_of(kLiveMarkers,
                               [&](const char* marker) { return command_line.contains(marker); });
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    return false;
  }
}

bool is_root() { return getuid() == 0; }

}  // namespace upgrader::backend
