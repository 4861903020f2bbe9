/*
 * Gives views their common frame and two ways to place a column in it, plus two small helpers for
 * their content.
 */
#include "upgrader/app/views/view.h"

#include <glib/gi18n.h>

#include "upgrader/app/widgets/labels.h"

namespace upgrader::views {

View::View() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) { set_border_width(16); }

Gtk::Box& View::add_centred(widgets::Children children) {
  auto& content = widgets::column(12, children);
  // The free height becomes padding around the column, which keeps its natural size.
  pack_start(content, Gtk::PACK_EXPAND_PADDING);
  return content;
}

Gtk::Box& View::add_page(widgets::Children children) {
  auto& content = widgets::column(12, children);
  // Sets all four margins, so the bottom one can be cleared only after it.
  content.property_margin() = 16;
  content.set_margin_bottom(0);
  widgets::append(*this, content);
  return content;
}

Gtk::Widget& current_system_label(const Glib::ustring& name) {
  // TRANSLATORS: %s is the name and version of the operating system.
  return widgets::centred_label(Glib::ustring::sprintf(_("You're using %s."), name));
}

Gtk::Box& button_row() {
  auto& buttons = widgets::row(6);
  buttons.set_halign(Gtk::ALIGN_CENTER);
  return buttons;
}

}  // namespace upgrader::views
