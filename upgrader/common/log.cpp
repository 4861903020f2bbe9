#include "upgrader/common/log.h"

#include <glib.h>
#include <glibmm/exception.h>

#include <string>

namespace upgrader::common {
namespace {

void write(GLogLevelFlags level, std::string_view text, const std::source_location& where) {
  std::string_view file = where.file_name();
  file.remove_prefix(file.rfind('/') + 1);
  const std::string stem(file.substr(0, file.rfind('.')));
  g_log(nullptr, level, "%s:%u: %s", stem.c_str(), where.line(), std::string(text).c_str());
}

}  // namespace

void log_warning(std::string_view text, std::source_location where) {
  write(G_LOG_LEVEL_WARNING, text, where);
}

void log_warning(const Glib::Exception& error, std::source_location where) {
  write(G_LOG_LEVEL_WARNING, error.what().raw(), where);
}

void log_critical(std::string_view text, std::source_location where) {
  write(G_LOG_LEVEL_CRITICAL, text, where);
}

void log_critical(const Glib::Exception& error, std::source_location where) {
  write(G_LOG_LEVEL_CRITICAL, error.what().raw(), where);
}

}  // namespace upgrader::common
