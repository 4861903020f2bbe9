#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct CodePoint {
  char32_t value;
  std::size_t size;  ///< In bytes.
};

/// The character that the text begins with; none if the text is empty or does not begin with UTF-8.
std::optional<CodePoint> FirstCodePoint(std::string_view text);

/// A byte that is not UTF-8 counts as one.
std::size_t CountCodePoints(std::string_view text);

/// The text cut to at most `bytes`, never within a character, and ended with "…" if it was cut:
/// enough of what somebody sent to tell what it was, and never all of it.
std::string Excerpt(std::string_view text, std::size_t bytes = 64);

/// The text with U+FFFD in place of every byte that is not UTF-8.
std::string ToValidUtf8(std::string_view text);

}  // namespace vesk
