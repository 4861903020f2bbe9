/*
 * Pins down the exact text that the helpers for formatting, quoting, UTF-8 repair, column
 * alignment and integer parsing return for literal input. The tests share no state. Some expected
 * strings are themselves built with Join and Sprintf, so a fault in either can also surface in the
 * UTF-8 and integer tests.
 */
#include "vesk/base/format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <vector>

#include "vesk/base/columns.h"
#include "vesk/base/text.h"
#include "vesk/base/utf8.h"

namespace vesk {
namespace {

using namespace std::literals;

TEST(Sprintf, PrintsEveryKindOfValue) {
  EXPECT_EQ(Sprintf("%s %v %t %d%%", "a", "b"s, true, 7U), "a b true 7%");
  EXPECT_EQ(Sprintf("%d", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Sprintf("%.2f %.3f %v", 1.239, 2.0, 0.5), "1.24 2.000 0.5");
  EXPECT_EQ(Sprintf("%q %s %q", std::vector{"a"s, "b c"s}, std::vector{1, 2}, std::vector<int>{}),
            R"(["a" "b c"] [1 2] [])");
  // A duration starts at its largest unit that isn't zero and runs down to the seconds, so 61min
  // ends in 0s.
  EXPECT_EQ(Sprintf("%s %s %s %s %s", 60s, 30s, 1500ms, 20ms, 61min), "1m0s 30s 1.5s 20ms 1h1m0s");
  EXPECT_EQ(Sprintf("%q", std::filesystem::path("/a/b")), R"("/a/b")");
  EXPECT_EQ(Sprintf("%s", "%d"), "%d");
}

TEST(Sprintf, Pads) {
  // The width includes the sign: -42 becomes a minus and nine digits, ten characters in all.
  EXPECT_EQ(Sprintf("%010d_%010d", 42, -42), "0000000042_-000000042");
  EXPECT_EQ(Sprintf("%010d", -62135596800), "-62135596800");
  // Width counts characters, not bytes: é takes two bytes and still gets three spaces. Text beyond
  // its width is not cut.
  EXPECT_EQ(Sprintf("%-4s|%4s|%2s|%08x", "é", "b", "long", 0xbeefU), "é   |   b|long|0000beef");
}

TEST(Sprintf, ShowsAnErrorsDetailOnlyWhenAsked) {
  const Error error = SystemError("open", "/x", ENOENT);
  EXPECT_EQ(Sprintf("%v", error), "open /x: no such file or directory");
  EXPECT_EQ(Sprintf("%+v", error), "open /x: no such file or directory (ENOENT)");
}

TEST(Sprintf, IsHarmlessWhateverATranslationHolds) {
  // A plain verb goes on after the last numbered one, so %s following %1$d takes argument 2.
  EXPECT_EQ(Sprintf("%2$s %1$d %s", 1, "b"), "b 1 b");
  EXPECT_EQ(Sprintf("%d %s", "text", 3), "text 3");
  // A verb that is unknown, or has no argument to take, stays in the output as written.
  EXPECT_EQ(Sprintf("%s %s %n %0$s %9$s %1$ %", "a"), "a %s %n %0$s %9$s %1$ %");
  EXPECT_EQ(Sprintf("none", "a", "b"), "none");
  EXPECT_LT(Sprintf("%99999999999999s %.99999999999f", "a", 1e308).size(), 1000);
}

TEST(Quote, EscapesWhatATerminalWouldNotShow) {
  EXPECT_EQ(Quote("a\"b\\c\n\t\x1b[0m\0"sv), R"("a\"b\\c\n\t\x1b[0m\x00")");
  EXPECT_EQ(Quote("żółć\u202e\u009b\xff"), R"("żółć\u202e\u009b\xff")");
}

TEST(Utf8, ReplacesEachInvalidByte) {
  EXPECT_EQ(ToValidUtf8("aé€😀"), "aé€😀");
  // Cut short, overlong, a surrogate, beyond the last code point, a stray continuation.
  for (const auto bad :
       {"\xe2\x82"sv, "\xc0\xaf"sv, "\xed\xa0\x80"sv, "\xf4\x90\x80\x80"sv, "\x80"sv}) {
    // One replacement per byte, not per sequence: the three bytes of the surrogate give three.
    const std::string expected = Join(std::vector(bad.size(), "\uFFFD"sv), "");
    EXPECT_EQ(ToValidUtf8(bad), expected);
    EXPECT_EQ(ToValidUtf8(std::string(bad) + "z"), expected + "z");
  }
}

TEST(Utf8, AnExcerptEndsBeforeACharacterThatWouldPassTheBound) {
  EXPECT_EQ(Excerpt("abc", 3), "abc");
  EXPECT_EQ(Excerpt("abcd", 3), "abc…");
  EXPECT_EQ(Excerpt("aé€", 3), "aé…");
  // The bound is in bytes. After "a", the three bytes of € would end at 4, past 3, so it is
  // dropped whole.
  EXPECT_EQ(Excerpt("a€b", 3), "a…");
  EXPECT_EQ(Excerpt("\xff\xfe\xfd\xfc", 3), "\xff\xfe\xfd…");
}

TEST(AlignColumns, AlignsEachRunOfLinesOnItsOwn) {
  EXPECT_EQ(AlignColumns("ID\tVEsk\tLast Used\nrpool/é\ttrue\tcurrent\n", 2),
            "ID       VEsk  Last Used\n"
            "rpool/é  true  current\n");
  // A column's run ends at a line that lacks its tab. "- bbb" has none after it, so it widens
  // neither "- a" nor "- cc".
  EXPECT_EQ(AlignColumns("Name:\tm\nHistory:\t\nUsers:\n\t- a\tx\n\t- bbb\n\t- cc\ty", 1),
            "Name:    m\n"
            "History: \n"
            "Users:\n"
            " - a x\n"
            " - bbb\n"
            " - cc y");
  EXPECT_EQ(AlignColumns("", 1), "");
}

TEST(ParseInteger, TakesTheWholeTextOrNothing) {
  EXPECT_EQ(ParseInteger<int>("+12").value(), 12);
  EXPECT_EQ(ParseInteger<int>("-3").value(), -3);
  for (const auto* bad : {"", "+", "+-1", "1.5", " 1", "0x1"}) {
    EXPECT_EQ(ParseInteger<int>(bad).error().Message(), Sprintf("parsing %q: invalid syntax", bad));
  }
  // 4294967296 is 2^32, one more than the type can hold.
  EXPECT_EQ(ParseInteger<std::uint32_t>("4294967296").error().Message(),
            R"(parsing "4294967296": value out of range)");
}

}  // namespace
}  // namespace vesk
