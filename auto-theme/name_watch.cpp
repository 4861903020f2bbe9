/*
 * Passes GLib's C callbacks for a bus name on to two std::functions, from construction to
 * destruction.
 */
#include "auto-theme/name_watch.h"

#include <gio/gio.h>

#include <utility>

namespace tirel::auto_theme {

NameWatch::NameWatch(const char* name, std::function<void()> appeared,
                     std::function<void()> vanished)
    : appeared_(std::move(appeared)), vanished_(std::move(vanished)) {
  const auto on_appeared = +[](GDBusConnection*, const char*, const char*, gpointer self) {
    static_cast<NameWatch*>(self)->appeared_();
  };
  const auto on_vanished = +[](GDBusConnection*, const char*, gpointer self) {
    static_cast<NameWatch*>(self)->vanished_();
  };
  // GLib keeps the bare `this` as user data, so the object must stay at its address until the
  // destructor ends the watch.
  id_ = g_bus_watch_name(G_BUS_TYPE_SYSTEM, name, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                         on_vanished, this, nullptr);
}

// No callback comes after this.
NameWatch::~NameWatch() { g_bus_unwatch_name(id_); }

}  // namespace tirel::auto_theme
