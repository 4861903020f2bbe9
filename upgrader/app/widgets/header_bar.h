#pragma once

#include <gtkmm/headerbar.h>

namespace upgrader::widgets {

/// The window's title bar, which the views fill in turn.
class HeaderBar : public Gtk::HeaderBar {
 public:
  HeaderBar() { set_show_close_button(); }

  /// Removes an earlier view's buttons. The title, the subtitle and the close button stay.
  void clear();
  void disable_buttons();

  /// The pair of buttons of a view that asks whether to go on.
  void ask(const sigc::slot<void()>& on_cancel, const Glib::ustring& proceed_label,
           const sigc::slot<void()>& on_proceed);
};

}  // namespace upgrader::widgets
