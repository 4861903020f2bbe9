#pragma once

#include <gtkmm/label.h>

namespace upgrader::widgets {

/// Text that is safe to show as Pango markup. Outside text gets in only escaped, through a style.
struct Markup {
  Glib::ustring source;
};

Markup heading(const Glib::ustring& text);
Markup bold(const Glib::ustring& text);
Markup dimmed(const Glib::ustring& text);

/// Labels that wrap.
Gtk::Label& centred_label(const Glib::ustring& text);
Gtk::Label& centred_label(const Markup& markup);
Gtk::Label& left_label(const Glib::ustring& text);
Gtk::Label& left_label(const Markup& markup);

/// Two sentences as one paragraph.
Glib::ustring sentences(const Glib::ustring& first, const Glib::ustring& second);

}  // namespace upgrader::widgets
