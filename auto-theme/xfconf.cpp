#include "auto-theme/xfconf.h"

#include <giomm/dbusconnection.h>

#include <array>
#include <vector>

namespace tirel::auto_theme {
namespace {

using Text = Glib::Variant<Glib::ustring>;

struct Property {
  const char* channel;
  const char* name;
};

constexpr auto kThemeProperties = std::to_array<Property>({
    {.channel = "xfwm4", .name = "/general/theme"},
    {.channel = "xsettings", .name = "/Net/ThemeName"},
    {.channel = "xsettings", .name = "/Net/IconThemeName"},
});

Glib::VariantContainerBase call(const char* method, const std::vector<Glib::VariantBase>& arguments,
                                const char* reply_type) {
  return Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION)
      ->call_sync("/org/xfce/Xfconf", "org.xfce.Xfconf", method,
                  Glib::VariantContainerBase::create_tuple(arguments), "org.xfce.Xfconf",
                  /*timeout_msec=*/-1, Gio::DBus::CALL_FLAGS_NONE, Glib::VariantType(reply_type));
}

void update(const Property& property, const Glib::ustring& text) {
  const auto channel = Text::create(property.channel);
  const auto name = Text::create(property.name);
  const auto value = Glib::Variant<Glib::VariantBase>::create(Text::create(text));
  if (call("GetProperty", {channel, name}, "(v)").get_child().equal(value)) return;
  call("SetProperty", {channel, name, value}, "()");
}

}  // namespace

void set_xfconf_theme(const Glib::ustring& name) {
  for (const Property& property : kThemeProperties) {
    try {
      update(property, name);
    } catch (const Glib::Error& error) {
      g_debug("leaving %s alone: %s", property.name, error.what().c_str());
    }
  }
}

}  // namespace tirel::auto_theme
