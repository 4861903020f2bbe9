#include "upgrader/app/backend/power_check.h"

#include "upgrader/app/backend/bus_object.h"
#include "upgrader/common/error.h"
#include "upgrader/common/log.h"

namespace upgrader::backend {
namespace {

constexpr const char* kUPowerInterface = "org.freedesktop.UPower";
constexpr const char* kOnBattery = "OnBattery";
constexpr BusObject kUPowerProperties{G_BUS_TYPE_SYSTEM, "org.freedesktop.UPower",
                                      "/org/freedesktop/UPower", "org.freedesktop.DBus.Properties"};

common::Variant ask_on_battery() {
  try {
    return reply_value<common::Variant>(kUPowerProperties.call(
        "Get", common::pack(std::string(kUPowerInterface), std::string(kOnBattery))));
  } catch (const Glib::Error&) {
    return nullptr;
  }
}

}  // namespace

PowerCheck::PowerCheck() {
  try {
    upower_.reset(common::checked(g_dbus_proxy_new_for_bus_sync, kUPowerProperties.bus,
                                  G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES, nullptr,
                                  kUPowerProperties.name, kUPowerProperties.path, kUPowerInterface,
                                  nullptr));
  } catch (const Glib::Error& error) {
    common::log_critical(error);
  }
}

bool PowerCheck::on_battery() const {
  common::Variant value(g_dbus_proxy_get_cached_property(upower_.get(), kOnBattery));
  if (!value) value = ask_on_battery();
  return value && common::unpack<bool>(value.get()).value_or(false);
}

}  // namespace upgrader::backend
