/*
 * Decodes UTF-8 strictly, one code point at a time. FirstCodePoint does all the checking, and the
 * other functions walk a text by the sizes it returns, stepping a single byte where it finds no
 * character, so malformed input cannot stall them.
 */
#include "vesk/base/utf8.h"

#include <array>
#include <bit>

namespace vesk {

std::optional<CodePoint> FirstCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The leading one bits give the length: 0xe2 is 11100010, so 3. ASCII has none, and a
  // continuation byte has one and cannot begin a character.
  const auto size = static_cast<std::size_t>(std::countl_one(lead));
  if (size == 0) return CodePoint{lead, 1};
  if (size == 1 || size > 4 || size > text.size()) return std::nullopt;

  // The mask drops the length bits, and each later byte adds six: e2 82 ac goes 0x2, 0x82, 0x20ac.
  char32_t value = lead & (0x7fU >> size);
  for (const unsigned char byte : text.substr(1, size - 1)) {
    if ((byte & 0xc0U) != 0x80) return std::nullopt;
    value = value << 6U | (byte & 0x3fU);
  }
  constexpr std::array<char32_t, 5> kSmallestOfSize = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = value >= 0xd800 && value <= 0xdfff;
  // The table refuses overlong forms: c0 80 decodes to 0, but two bytes must hold at least 0x80.
  if (value < kSmallestOfSize[size] || value > 0x10ffff || surrogate) return std::nullopt;
  return CodePoint{value, size};
}

std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  for (; !text.empty(); ++count) {
    const auto point = FirstCodePoint(text);
    text.remove_prefix(point ? point->size : 1);
  }
  return count;
}

std::string Excerpt(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t kept = 0;
  for (;;) {
    const auto point = FirstCodePoint(text.substr(kept));
    const std::size_t size = point ? point->size : 1;
    // The text is longer than `bytes`, so this ends the loop before the text does. The "…" comes
    // on top of the limit.
    if (kept + size > bytes) break;
    kept += size;
  }
  return std::string(text.substr(0, kept)) + "…";
}

std::string ToValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (;;) {
    // A dump is many megabytes of ASCII, which is copied in one piece.
    std::size_t ascii = 0;
    while (ascii < text.size() && (text[ascii] & 0x80) == 0) ++ascii;
    valid += text.substr(0, ascii);
    text.remove_prefix(ascii);
    if (text.empty()) return valid;

    const auto point = FirstCodePoint(text);
    valid += point ? text.substr(0, point->size) : "\uFFFD";
    text.remove_prefix(point ? point->size : 1);
  }
}

}  // namespace vesk
