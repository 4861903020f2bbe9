/*
 * Makes blocking D-Bus calls, which on failure either throw or log a warning and give a null
 * reply.
 */
#include "upgrader/app/backend/bus_object.h"

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"

namespace upgrader::backend {

using common::Variant;

constexpr int kReplyTimeoutMs = 120'000;

Variant BusObject::call(const char* method, const Variant& arguments) const {
  const common::Object<GDBusConnection> connection(common::checked(g_bus_get_sync, bus, nullptr));
  return Variant(common::checked(g_dbus_connection_call_sync, connection.get(), name, path,
                                 interface, method, arguments.get(), nullptr,
                                 G_DBUS_CALL_FLAGS_NONE, kReplyTimeoutMs, nullptr));
}

// `reply_value` turns the null into a zero, so a caller that must tell failure from false or 0
// needs `call`.
Variant BusObject::call_or_warn(const char* method, const Variant& arguments) const {
  try {
    return call(method, arguments);
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    return nullptr;
  }
}

}  // namespace upgrader::backend
