#pragma once

#include "auto-theme/desktop.h"
#include "auto-theme/settings.h"
#include "auto-theme/xfconf.h"

namespace tirel::auto_theme {

/// All the places in which a desktop keeps the name of its theme.
class Appearance {
 public:
  /// Throws Gio::Error if GNOME's interface schema, which every desktop reads, is not installed.
  explicit Appearance(Desktop desktop);

  /// Makes `name` the GTK, icon, shell and window manager theme, writing only what differs. The
  /// colour scheme changes only along with the GTK theme, so a user's own choice of it lasts.
  void apply(const Glib::ustring& name, bool night);

 private:
  Desktop desktop_;
  Settings interface_;
  bool has_color_scheme_;
  Settings shell_;      ///< Null except on GNOME with the user theme extension.
  XfconfTheme xfconf_;  ///< Used on XFCE alone.
};

}  // namespace tirel::auto_theme
