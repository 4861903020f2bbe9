#include "upgrader/app/backend/inhibitor.h"

#include <glib/gi18n.h>

#include <utility>

#include "upgrader/app/backend/bus_object.h"

namespace upgrader::backend {

using common::pack;

constexpr BusObject kPowerManagement{G_BUS_TYPE_SESSION, "org.freedesktop.PowerManagement",
                                     "/org/freedesktop/PowerManagement/Inhibit",
                                     "org.freedesktop.PowerManagement.Inhibit"};
constexpr BusObject kXfconf{G_BUS_TYPE_SESSION, "org.xfce.Xfconf", "/org/xfce/Xfconf",
                            "org.xfce.Xfconf"};

void Inhibitor::inhibit() {
  if (cookie_ != 0) return;
  const std::string reason = _("Upgrader is active");
  if (xfce_) {
    cookie_ = reply_value<std::uint32_t>(
        kPowerManagement.call_or_warn("Inhibit", pack(toolkit_.application_id, reason)));
    set_xfce_presentation_mode(true);
  } else {
    cookie_ = toolkit_.inhibit(reason);
  }
}

void Inhibitor::uninhibit() {
  const std::uint32_t cookie = std::exchange(cookie_, 0);
  if (xfce_) {
    if (cookie != 0) kPowerManagement.call_or_warn("UnInhibit", pack(cookie));
    // The mode is a stored setting, and is on even after an Inhibit that failed.
    if (presentation_mode_) set_xfce_presentation_mode(false);
  } else if (cookie != 0) {
    toolkit_.uninhibit(cookie);
  }
}

void Inhibitor::set_xfce_presentation_mode(bool on) {
  presentation_mode_ = on;
  const common::Variant value(g_variant_ref_sink(g_variant_new_boolean(on)));
  kXfconf.call_or_warn("SetProperty",
                       pack(std::string("xfce4-power-manager"),
                            std::string("/xfce4-power-manager/presentation-mode"), value));
}

}  // namespace upgrader::backend
