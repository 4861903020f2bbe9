#pragma once

#include <gtkmm/image.h>

#include <string>

namespace upgrader::widgets {

/// The picture at the head of a view: a file if the name is a path, else an icon of the theme.
Gtk::Image& picture(const std::string& name);

/// A small icon that stays level with the first line of the text beside it.
Gtk::Image& line_icon(const char* name);

}  // namespace upgrader::widgets
