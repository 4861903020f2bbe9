#pragma once

#include <optional>
#include <string>

namespace upgrader::common {

/// Whether dpkg has the package fully installed. Blocks; every problem answers false.
bool is_apt_package_installed(const std::string& name);

/// A value of the os-release file, without its quotes.
std::optional<std::string> get_os_info_value(const std::string& key);

}  // namespace upgrader::common
