#include "auto-theme/appearance.h"

#include <giomm/settingsschema.h>

namespace tirel::auto_theme {
namespace {

constexpr char kColorScheme[] = "color-scheme";
constexpr int kPreferDark = 1;
constexpr int kPreferLight = 2;

}  // namespace

Appearance::Appearance(Desktop desktop)
    : desktop_(desktop),
      interface_(open_settings("org.gnome.desktop.interface")),
      has_color_scheme_(interface_->property_settings_schema().get_value()->has_key(kColorScheme)) {
  if (desktop == Desktop::kGnome) {
    shell_ = open_optional_settings("org.gnome.shell.extensions.user-theme");
  }
  // The keys of a change go to dconf together, so that an end that comes before dconf has taken
  // them leaves all or none: the colour scheme, which changes only along with the GTK theme, would
  // otherwise stay behind for good.
  interface_->delay();
}

void Appearance::apply(const Glib::ustring& name, bool night) {
  const auto theme = Glib::Variant<Glib::ustring>::create(name);
  if (update_setting(interface_, "gtk-theme", theme) && has_color_scheme_) {
    const int scheme = night ? kPreferDark : kPreferLight;
    if (interface_->get_enum(kColorScheme) != scheme) interface_->set_enum(kColorScheme, scheme);
  }
  update_setting(interface_, "icon-theme", theme);
  interface_->apply();
  if (shell_) update_setting(shell_, "name", theme);
  if (desktop_ == Desktop::kXfce) xfconf_.apply(name);
}

}  // namespace tirel::auto_theme
