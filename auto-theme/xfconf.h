#pragma once

#include <giomm/cancellable.h>
#include <glibmm/ustring.h>

#include <cstddef>

namespace tirel::auto_theme {

/// XFCE's window manager, GTK and icon theme, which Xfconf keeps.
class XfconfTheme {
 public:
  XfconfTheme() = default;
  XfconfTheme(const XfconfTheme&) = delete;
  XfconfTheme& operator=(const XfconfTheme&) = delete;
  ~XfconfTheme();

  /// Makes `name` the theme in the background, writing only what differs, and abandons what is
  /// left of an earlier call. A property that cannot be read is left alone. If Xfconf does not
  /// answer within a few seconds, that is logged and the rest is left as it is. The main loop
  /// never waits for Xfconf.
  void apply(const Glib::ustring& name);

 private:
  Glib::RefPtr<Gio::Cancellable> step_;
};

}  // namespace tirel::auto_theme
