#pragma once

namespace upgrader::backend {

/// Whether the system was booted from installation media, going by the kernel's command line.
bool is_live_session();

bool is_root();

}  // namespace upgrader::backend
