// The nesting counted before a text reaches json-glib's parser, held against that parser itself.

#include "upgrader/common/json_nesting.h"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <string>

#include "upgrader/common/owned.h"

namespace upgrader::common {
namespace {

/// The most arrays and objects that the parser has open at once while it reads the text, as its
/// signals tell. It counts no "var name =".
std::size_t parser_nesting(const std::string& text) {
  struct Depth {
    std::size_t open = 0;
    std::size_t deepest = 0;
  } depth;
  const auto start =
      +[](JsonParser*, Depth* depth) { depth->deepest = std::max(depth->deepest, ++depth->open); };
  const auto end = +[](JsonParser*, gpointer, Depth* depth) { --depth->open; };
  const Object<JsonParser> parser(json_parser_new());
  for (const char* signal : {"array-start", "object-start"}) {
    g_signal_connect(parser.get(), signal, G_CALLBACK(start), &depth);
  }
  for (const char* signal : {"array-end", "object-end"}) {
    g_signal_connect(parser.get(), signal, G_CALLBACK(end), &depth);
  }
  json_parser_load_from_data(parser.get(), text.data(), std::ssize(text), nullptr);
  return depth.deepest;
}

TEST(JsonNesting, ReadsStringsAndCommentsAsTheParserDoes) {
  // Most of them read at another depth to a reader of plain JSON.
  const std::pair<std::string, std::size_t> kCases[] = {
      {R"({"a": "[{", "b": ["]}\"["]})", 2},
      {R"([[], [[]], []])", 3},
      {R"({"\u1\":[[[1]]]})", 4},          // "\u" ends at the first letter that is no hex digit,
      {R"({"\u12":[[":1})", 1},            // and takes that letter along.
      {R"({"\ud800\udc0\":[[[1]]]})", 4},  // So does the second half of a pair,
      {R"({"\udc00":[[1]]":1})", 1},       // and after half of one, one letter,
      {R"({"\ud800\":[[1]]":1})", 1},      // or two for a backslash.
      {R"(["\u", [[1]]])", 3},             // A "\u" with no digits is nothing.
      {R"({'"': [[1]], "a": 1})", 3},      // Single quotes make a string, with no escapes:
      {R"(['\', ["'"]])", 2},              // a backslash ends nothing there.
      {R"(/*"*/ [[1]])", 2},               // Comments hide quotes,
      {R"(/*"/ [[1]] "*/)", 2},            // and end at the next slash,
      {R"(/*/ [[1]] "*/)", 2},             // even right after "/*",
      {R"(/"/ [[1]] /"/)", 2},             // and with no "*" at all.
      {R"([1 /[[/, "[["])", 1},
      {R"(["[)", 1},
  };
  for (const auto& [text, depth] : kCases) {
    EXPECT_EQ(json_nesting(text), depth) << text;
    EXPECT_EQ(parser_nesting(text), depth) << text;
  }
}

TEST(JsonNesting, EachAssignmentGoesALevelDeeper) {
  EXPECT_EQ(json_nesting("var a = var b = [[1]];"), 4);
  EXPECT_EQ(json_nesting(R"(var a = {"b=": "c="})"), 2);
}

TEST(JsonNesting, ALongFileBodyAddsNothing) {
  std::string body;
  while (body.size() < 360'000) body += R"(a{b} \"key=value [x]\" \u005b '\n)";
  const std::string text = R"({"createFiles": [{"contents": ")" + body + "\"}]}";
  EXPECT_EQ(json_nesting(text), 3);
  EXPECT_EQ(parser_nesting(text), 3);
}

}  // namespace
}  // namespace upgrader::common
