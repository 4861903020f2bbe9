#pragma once

#include <gtkmm/button.h>

namespace upgrader::widgets {

enum class ButtonStyle { kPlain, kSuggested, kDestructive };

void set_style(Gtk::Widget& button, ButtonStyle style);

/// The handler may destroy the button.
Gtk::Button& button(const Glib::ustring& label, const sigc::slot<void()>& on_click,
                    ButtonStyle style = ButtonStyle::kPlain);

/// The label of a button that starts this application.
Glib::ustring open_label(const Glib::ustring& application);

}  // namespace upgrader::widgets
