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

TEST(JsonNesting, NeverCountsLessThanTheParserReaches) {
  // What the parser reaches, and what is counted: strict JSON exactly, and past anything else
  // every "[", "{" and "=" to the end. Most of these texts read at yet another depth to a reader of
  // plain JSON.
  const struct {
    std::string text;
    std::size_t parser;
    std::size_t counted;
  } kCases[] = {
      {R"({"a": "[{", "b": ["]}\"["]})", 2, 2},
      {R"([[], [[]], []])", 3, 3},
      {R"([-1.5e+3, 0, 1E5, true, false, null, "\ud83d\ude00\/\t[[["])", 1, 1},
      {R"({"\u1\":[[[1]]]})", 4, 4},          // "\u" ends at the first letter that is no hex digit,
      {R"({"\u12":[[":1})", 1, 3},            // and takes that letter along.
      {R"({"\ud800\udc0\":[[[1]]]})", 4, 4},  // So does the second half of a pair,
      {R"({"\udc00":[[1]]":1})", 1, 3},       // and after half of one, one letter,
      {R"({"\ud800\":[[1]]":1})", 1, 3},      // or two for a backslash.
      {R"(["\u", [[1]]])", 3, 3},             // A "\u" with no digits is nothing.
      {R"({'"': [[1]], "a": 1})", 3, 3},      // Single quotes make a string, with no escapes:
      {R"(['\', ["'"]])", 2, 2},              // a backslash ends nothing there.
      {R"(/*"*/ [[1]])", 2, 2},               // Comments hide quotes,
      {R"(/*"/ [[1]] "*/)", 2, 2},            // and end at the next slash,
      {R"(/*/ [[1]] "*/)", 2, 2},             // even right after "/*",
      {R"(/"/ [[1]] /"/)", 2, 2},             // and with no "*" at all.
      {R"(var a = .";[[[[1]]]])", 4, 5},      // After ".", "0x" or "0b" the scanner takes one
      {R"(var a = 0x";[[1]])", 2, 3},         // letter more, whatever it is.
      {R"(var a = 0b/;[[1]])", 2, 3},
      {R"(var a = .';[[1]])", 2, 3},
      {R"([.5, "[["])", 1, 3},
      {R"([1 /[[/, "[["])", 1, 5},
      {R"([}[[[1]]])", 1, 4},
      {R"(["[)", 1, 2},
  };
  for (const auto& [text, parser, counted] : kCases) {
    EXPECT_EQ(parser_nesting(text), parser) << text;
    EXPECT_EQ(json_nesting(text), counted) << text;
  }
}

TEST(JsonNesting, EachAssignmentGoesALevelDeeper) {
  EXPECT_EQ(json_nesting("var a = var b = [[1]];"), 4);
  EXPECT_EQ(json_nesting(R"(var a = {"b=": "c="})"), 4);  // Past "var" even those in strings.
}

TEST(JsonNesting, ALongFileBodyAddsNothing) {
  std::string body;
  while (body.size() < 360'000) body += R"(a{b} \"key=value [x]\" \u005b \ud83d\ude00 é '\n)";
  const std::string text = R"({"createFiles": [{"contents": ")" + body + "\"}]}";
  EXPECT_EQ(json_nesting(text), 3);
  EXPECT_EQ(parser_nesting(text), 3);
}

}  // namespace
}  // namespace upgrader::common
