/*
 * Loads a file without blocking the main loop and makes it valid text that ends in a newline.
 */
#include "upgrader/app/backend/error_log.h"

#include "upgrader/common/gio_async.h"

namespace upgrader::backend {

common::Task<std::string> read_error_log(std::string path) {
  if (path.empty()) co_return "";
  const common::Object<GFile> file(g_file_new_for_path(path.c_str()));
  const auto loaded = co_await common::gio_async(
      [&](auto... tail) { g_file_load_bytes_async(file.get(), tail...); });
  // No error is collected: a failed load gives null and is treated as an empty file.
  const common::Owned<GBytes, g_bytes_unref> bytes(
      g_file_load_bytes_finish(file.get(), loaded.get(), nullptr, nullptr));
  if (!bytes || g_bytes_get_size(bytes.get()) == 0) co_return "";

  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // Invalid bytes become U+FFFD, so the text can be longer than the file.
  std::string text = common::take_string(g_utf8_make_valid(data, static_cast<gssize>(size)));
  if (!text.ends_with('\n')) text += '\n';
  co_return text;
}

}  // namespace upgrader::backend
