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

/// The arrays and objects that the parser has open, as its signals tell. They tell nothing of the
/// levels of "var name =", which the count has on top: a count that misses brackets after one
/// shows here only where it misses more than those.
struct Depth {
  std::size_t open = 0;
  std::size_t deepest = 0;
};

void on_start(JsonParser* /*parser*/, Depth* depth) {
  depth->deepest = std::max(depth->deepest, ++depth->open);
}

void on_end(JsonParser* /*parser*/, gpointer /*value*/, Depth* depth) { --depth->open; }

/// json-glib is built without coverage, so the fuzzer cannot see how the parser reads a text: it
/// would keep a text, even a seed, only when the count's own branches run in a new way. One feature
/// for each way the parser ends (its error, or none), whether it met "var name =", how deep it went
/// and what was counted makes a text that the parser reads in a new way new to the fuzzer too.
constexpr std::size_t kEnds = 16;
constexpr std::size_t kDepths = 8;
[[gnu::section("__libfuzzer_extra_counters")]] std::uint8_t reached[kEnds][2][kDepths][kDepths];

void note_reading(GError* error, bool assigned, std::size_t deepest, std::size_t counted) {
  const std::size_t end = error == nullptr ? 0 : 1 + std::min<std::size_t>(error->code, kEnds - 2);
  deepest = std::min(deepest, kDepths - 1);
  counted = std::min(counted, kDepths - 1);
  reached[end][assigned ? 1 : 0][deepest][counted] = 1;
}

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
  GError* error = nullptr;
  json_parser_load_from_data(parser.get(), text.data(), std::ssize(text), &error);
  const upgrader::common::Owned<GError, g_error_free> owned_error(error);
  const std::size_t counted = upgrader::common::json_nesting(text);
  if (depth.deepest > counted) std::abort();
  note_reading(error, json_parser_has_assignment(parser.get(), nullptr) != 0, depth.deepest,
               counted);
  return 0;
}
