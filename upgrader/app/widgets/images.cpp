/*
 * Makes managed images, from a file or from the icon theme.
 */
#include "upgrader/app/widgets/images.h"

namespace upgrader::widgets {

Gtk::Image& picture(const std::string& name) {
  // This constructor loads a file at its own size; the one below looks up an icon name.
  if (name.starts_with('/')) return *Gtk::make_managed<Gtk::Image>(name);
  return *Gtk::make_managed<Gtk::Image>(name, Gtk::ICON_SIZE_DIALOG);
}

Gtk::Image& line_icon(const char* name) {
  auto& icon = *Gtk::make_managed<Gtk::Image>(name, Gtk::ICON_SIZE_MENU);
  icon.set_valign(Gtk::ALIGN_START);
  return icon;
}

}  // namespace upgrader::widgets
