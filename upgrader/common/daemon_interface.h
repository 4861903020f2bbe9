#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "upgrader/common/space_needed_info.h"
#include "upgrader/common/variant.h"

namespace upgrader::common {

inline constexpr const char* kDaemonBusName = "com.tirel.desktop.upgrader.daemon";
inline constexpr const char* kDaemonObjectPath = "/com/tirel/desktop/upgrader/daemon";
inline constexpr const char* kDaemonInterfaceName = "com.tirel.desktop.upgrader.daemon";

/// The polkit actions, which the application obtains and the daemon checks.
inline constexpr const char* kCheckForUpdatesAction =
    "com.tirel.desktop.upgrader.check_for_updates";
inline constexpr const char* kUpgradeAction = "com.tirel.desktop.upgrader.upgrade";

/// The daemon's methods and signals, from daemon_interface.xml. Lives as long as the process.
GDBusInterfaceInfo* daemon_interface_info();

template <>
struct Codec<SpaceNeededInfo> {
  using Fields = Codec<std::tuple<std::string, std::uint64_t, std::uint64_t>>;
  static std::string type() { return Fields::type(); }
  static GVariant* pack(const SpaceNeededInfo& info) {
    return Fields::pack_fields(info.path, info.free, info.needed);
  }
  static SpaceNeededInfo unpack(GVariant* value) {
    return std::make_from_tuple<SpaceNeededInfo>(Fields::unpack(value));
  }
};

}  // namespace upgrader::common
