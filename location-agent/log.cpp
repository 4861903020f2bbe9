/*
 * Hands the message to GLib as an argument of a fixed format, so percent signs in it print
 * unchanged.
 */
#include "location-agent/log.h"

#include <filesystem>

namespace ag {

void log(GLogLevelFlags level, const Glib::ustring& text, std::source_location where) {
  g_log(G_LOG_DOMAIN, level, "%s:%u: %s", std::filesystem::path(where.file_name()).stem().c_str(),
        where.line(), text.c_str());
}

}  // namespace ag
