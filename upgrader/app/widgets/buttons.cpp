/*
 * Makes text buttons with a click handler and, if wanted, the theme's style for a suggested or a
 * destructive action.
 */
#include "upgrader/app/widgets/buttons.h"

#include <glib/gi18n.h>

namespace upgrader::widgets {

// Only adds a class: a second call with another style would leave the first class in place.
void set_style(Gtk::Widget& button, ButtonStyle style) {
  if (style == ButtonStyle::kPlain) return;
  button.get_style_context()->add_class(style == ButtonStyle::kSuggested ? "suggested-action"
                                                                         : "destructive-action");
}

Gtk::Button& button(const Glib::ustring& label, const sigc::slot<void()>& on_click,
                    ButtonStyle style) {
  auto& made = *Gtk::make_managed<Gtk::Button>(label);
  made.signal_clicked().connect(on_click);
  set_style(made, style);
  return made;
}

Glib::ustring open_label(const Glib::ustring& application) {
  // TRANSLATORS: %s is the name of an application.
  return Glib::ustring::sprintf(_("Open %s"), application);
}

}  // namespace upgrader::widgets
