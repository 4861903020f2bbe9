// Whatever the text, the nesting counted before the parser reads it is at least what the parser
// reaches.

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upgrader/common/json_nesting.h"
#include "upgrader/common/owned.h"

namespace {

/// The arrays and objects that the parser has open, as its signals tell.
struct Depth {
  std::size_t open = 0;
  std::size_t deepest = 0;
};

void on_start(JsonParser* /*parser*/, Depth* depth) {
  depth->deepest = std::max(depth->deepest, ++depth->open);
}

void on_end(JsonParser* /*parser*/, gpointer /*value*/, Depth* depth) { --depth->open; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (g_utf8_validate_len(text.data(), text.size(), nullptr) == 0) return -1;
  Depth depth;
  const upgrader::common::Object<JsonParser> parser(json_parser_new());
  for (const char* signal : {"array-start", "object-start"}) {
    g_signal_connect(parser.get(), signal, G_CALLBACK(on_start), &depth);
  }
  for (const char* signal : {"array-end", "object-end"}) {
    g_signal_connect(parser.get(), signal, G_CALLBACK(on_end), &depth);
  }
  json_parser_load_from_data(parser.get(), text.data(), std::ssize(text), nullptr);
  if (depth.deepest > upgrader::common::json_nesting(text)) std::abort();
  return 0;
}
