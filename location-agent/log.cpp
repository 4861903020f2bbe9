#include "location-agent/log.h"

#include <glibmm/miscutils.h>

namespace ag {

void log(GLogLevelFlags level, const Glib::ustring& text, std::source_location where) {
  g_log(G_LOG_DOMAIN, level, "%s:%u: %s", Glib::path_get_basename(where.file_name()).c_str(),
        where.line(), text.c_str());
}

}  // namespace ag
