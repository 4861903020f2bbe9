// Any text that the bus can carry is read or refused, without a crash, a leak or a GLib critical.

#include <glibmm/error.h>

#include <cstdint>
#include <string>

#include "upgrader/daemon/instructions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
  const std::string text(data, data + size);
  if (g_utf8_validate_len(text.data(), text.size(), nullptr) == 0) return -1;
  try {
    upgrader::daemon::UpgradeInstructions::from_json_string(text);
  } catch (const Glib::Error& error) {
    if (error.what().empty()) std::abort();
  }
  return 0;
}
