/*
 * Picks the desktop by the end of the upper-cased string: "ubuntu:gnome" gives kGnome, an empty
 * one kOther.
 */
#include "auto-theme/desktop.h"

#include <glib.h>

namespace tirel::auto_theme {

Desktop parse_desktop(std::string current_desktop) {
  for (char& letter : current_desktop) letter = g_ascii_toupper(letter);
  if (current_desktop.ends_with("GNOME")) return Desktop::kGnome;
  if (current_desktop.ends_with("XFCE")) return Desktop::kXfce;
  return Desktop::kOther;
}

}  // namespace tirel::auto_theme
