/*
 * Fills and empties the title bar for the view on show, using the shared button and layout
 * helpers.
 */
#include "upgrader/app/widgets/header_bar.h"

#include <glib/gi18n.h>

#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/layout.h"

namespace upgrader::widgets {

void HeaderBar::clear() { destroy_children(*this); }

void HeaderBar::disable_buttons() {
  for (Gtk::Widget* child : get_children()) child->set_sensitive(false);
}

// Only adds buttons, so a view calls clear first, or those of the view before would stay beside
// them.
void HeaderBar::ask(const sigc::slot<void()>& on_cancel, const Glib::ustring& proceed_label,
                    const sigc::slot<void()>& on_proceed) {
  pack_start(button(_("Cancel"), on_cancel));
  pack_end(button(proceed_label, on_proceed, ButtonStyle::kSuggested));
}

}  // namespace upgrader::widgets
