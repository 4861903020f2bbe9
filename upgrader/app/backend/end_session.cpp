/*
 * Logs out or restarts the machine over D-Bus, through GNOME's session manager, XFCE's or logind.
 * The first request asks the session bus which manager's name has an owner, and the answer serves
 * for the rest of the process.
 */
#include "upgrader/app/backend/end_session.h"

#include <glibmm/error.h>

#include "upgrader/app/backend/bus_object.h"
#include "upgrader/common/log.h"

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

struct SessionManagers {
  bool gnome = false;
  bool xfce = false;
};

// Asks the bus, not the manager, because a call to the manager's own name could start it. It uses
// the throwing `call` so that a failure reaches the handler in `session_managers`.
bool is_running(const BusObject& manager) {
  return reply_value<bool>(kBus.call("NameHasOwner", pack(std::string(manager.name))));
}

// Asked once: a session manager does not come or go within a session. A failed question leaves
// the rest unasked, and so logind is the way.
const SessionManagers& session_managers() {
  // The handler sits inside the initializer: an exception that escaped would leave the static
  // unset, and the next call would ask again.
  static const SessionManagers found = [] {
    SessionManagers managers;
    try {
      managers.gnome = is_running(kGnome);
      // If this question fails, a yes already given for GNOME still stands.
      managers.xfce = is_running(kXfce);
    } catch (const Glib::Error& error) {
      common::log_warning(error);
    }
    return managers;
  }();
  return found;
}

}  // namespace

void log_out() {
  if (session_managers().gnome) {
    kGnome.call_or_warn("Logout", pack(kGnomeLogoutWithConfirmation));
  } else if (session_managers().xfce) {
    kXfce.call_or_warn("Logout", pack(/*show_dialog*/ true, /*allow_save*/ true));
  } else {
    // Ends all of the user's logind sessions, without the confirmation that the other two ways ask
    // for.
    kLogindUser.call_or_warn("Terminate");
  }
}

void restart() {
  if (session_managers().gnome) {
    kGnome.call_or_warn("Reboot");
  } else if (session_managers().xfce) {
    kXfce.call_or_warn("Restart", pack(/*allow_save*/ false));
  } else {
    // Lets polkit ask the user for authorization where the restart needs it.
    kLogind.call_or_warn("Reboot", pack(/*interactive*/ true));
  }
}

}  // namespace upgrader::backend::end_session
