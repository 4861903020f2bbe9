/*
 * Splits, trims and changes the case of text, and words the error for a number that does not
 * parse. Split, Before and TrimSpace return views, not copies, so the text they were given must
 * outlive the result.
 */
#include "vesk/base/text.h"

#include "vesk/base/format.h"

namespace vesk {
namespace {

std::string changeCase(std::string_view text, char from_a, char to_a) {
  std::string changed(text);
  for (char& c : changed) {
    if (c >= from_a && c < from_a + 26) c = static_cast<char>(c - from_a + to_a);
  }
  return changed;
}

}  // namespace

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  // The remainder is pushed even when empty: "a,,b" gives "a", "" and "b", and an empty text gives
  // one empty piece.
  pieces.push_back(text);
  return pieces;
}

std::string_view Before(std::string_view text, char separator) {
  // With no separator, find returns npos, which substr cuts down to the whole length.
  return text.substr(0, text.find(separator));
}

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  // For a text that is all blanks or empty, substr(npos) below would throw.
  if (first == std::string_view::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) + 1 - first);
}

std::string ToLower(std::string_view text) { return changeCase(text, 'A', 'a'); }

std::string ToUpper(std::string_view text) { return changeCase(text, 'a', 'A'); }

Error NumberError(std::string_view text, std::errc reason) {
  const bool too_large = reason == std::errc::result_out_of_range;
  return Error(
      Sprintf("parsing %q: %s", text, too_large ? "value out of range" : "invalid syntax"));
}

}  // namespace vesk
