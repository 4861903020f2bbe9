#pragma once

#include <glib.h>
#include <glibmm/ustring.h>

#include <source_location>

namespace ag {

/// Writes `text` to the GLib log, after the name and line of the source file that reports it.
void log(GLogLevelFlags level, const Glib::ustring& text,
         std::source_location where = std::source_location::current());

}  // namespace ag
