#pragma once

#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <optional>

namespace upgrader::widgets {

/// Read-only monospaced text in a frame.
class TextPanel : public Gtk::Frame {
 public:
  /// With a height the text scrolls within it; without, the panel is as tall as its text.
  explicit TextPanel(const Glib::ustring& text, std::optional<int> height = std::nullopt);

 private:
  Gtk::ScrolledWindow scroller_;
  Gtk::TextView text_view_;
};

}  // namespace upgrader::widgets
