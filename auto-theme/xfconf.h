#pragma once

#include <glibmm/ustring.h>

namespace tirel::auto_theme {

/// Makes `name` XFCE's window manager, GTK and icon theme, blocking until Xfconf has answered.
/// A property that cannot be read is left alone, and no failure is reported.
void set_xfconf_theme(const Glib::ustring& name);

}  // namespace tirel::auto_theme
