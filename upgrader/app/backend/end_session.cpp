#include "upgrader/app/backend/end_session.h"

#include "upgrader/app/backend/bus_object.h"

namespace upgrader::backend::end_session {
namespace {

using common::pack;

constexpr BusObject kBus{G_BUS_TYPE_SESSION, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus"};
constexpr BusObject kGnome{G_BUS_TYPE_SESSION, "org.gnome.SessionManager",
                           "/org/gnome/SessionManager", "org.gnome.SessionManager"};
constexpr BusObject kXfce{G_BUS_TYPE_SESSION, "org.xfce.SessionManager", "/org/xfce/SessionManager",
                          "org.xfce.Session.Manager"};
constexpr BusObject kLogindUser{G_BUS_TYPE_SYSTEM, "org.freedesktop.login1",
                                "/org/freedesktop/login1/user/self", "org.freedesktop.login1.User"};
constexpr BusObject kLogind{G_BUS_TYPE_SYSTEM, "org.freedesktop.login1", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager"};

constexpr std::uint32_t kGnomeLogoutWithConfirmation = 0;

bool is_running(const BusObject& manager) {
  return reply_value<bool>(kBus.call_or_warn("NameHasOwner", pack(std::string(manager.name))));
}

}  // namespace

void log_out() {
  if (is_running(kGnome)) {
    kGnome.call_or_warn("Logout", pack(kGnomeLogoutWithConfirmation));
  } else if (is_running(kXfce)) {
    kXfce.call_or_warn("Logout", pack(/*show_dialog*/ true, /*allow_save*/ true));
  } else {
    kLogindUser.call_or_warn("Terminate");
  }
}

void restart() {
  if (is_running(kGnome)) {
    kGnome.call_or_warn("Reboot");
  } else if (is_running(kXfce)) {
    kXfce.call_or_warn("Restart", pack(/*allow_save*/ false));
  } else {
    kLogind.call_or_warn("Reboot", pack(/*interactive*/ true));
  }
}

}  // namespace upgrader::backend::end_session
