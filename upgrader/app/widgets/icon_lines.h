#pragma once

#include <gtkmm/box.h>

namespace upgrader::widgets {

/// A list of things to know or to do, each with an icon before it.
class IconLines : public Gtk::Box {
 public:
  IconLines();

  /// Returns the column that holds the text, for what belongs below it.
  Gtk::Box& add_line(const char* icon, const Glib::ustring& text);
};

}  // namespace upgrader::widgets
