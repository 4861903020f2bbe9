#pragma once

#include <gtkmm/box.h>

#include "upgrader/app/widgets/layout.h"
#include "upgrader/app/widgets/signal.h"

namespace upgrader::views {

/// One state of the window. A view says by a signal what the user chose or what its work found,
/// and the window answers by destroying it: emitting is the last thing that a view does.
class View : public Gtk::Box {
 public:
  /// Whether the header bar keeps its close button while this view is shown.
  virtual bool is_deletable() const { return true; }

 protected:
  View();

  /// Adds a column that sits in the middle of the free height.
  Gtk::Box& add_centred(widgets::Children children);
  /// Adds a column that starts at the top, with margins.
  Gtk::Box& add_page(widgets::Children children);
};

/// The line that names the running system.
Gtk::Widget& current_system_label(const Glib::ustring& name);

/// An empty row that keeps its buttons in the middle.
Gtk::Box& button_row();

}  // namespace upgrader::views
