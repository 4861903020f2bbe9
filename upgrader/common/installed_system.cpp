#include "upgrader/common/installed_system.h"

#include <glibmm/error.h>

#include "upgrader/common/command.h"
#include "upgrader/common/log.h"
#include "upgrader/common/owned.h"

namespace upgrader::common {

bool is_apt_package_installed(const std::string& name) {
  try {
    const auto query = run_command({"dpkg-query", "-W", "-f", "${Status}", "--", name});
    return query.succeeded && query.output.contains("install ok installed");
  } catch (const Glib::Error& error) {
    log_critical(error);
    return false;
  }
}

std::optional<std::string> get_os_info_value(const std::string& key) {
  char* value = g_get_os_info(key.c_str());
  if (value == nullptr) return std::nullopt;
  return take_string(value);
}

}  // namespace upgrader::common
