#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/result.h"

namespace vesk {

/// The pieces between separators, empty ones included: always one more than there are separators.
std::vector<std::string_view> Split(std::string_view text, char separator);

template <class Range>
std::string Join(const Range& pieces, std::string_view separator) {
  std::string joined;
  std::string_view before;
  for (const auto& piece : pieces) joined.append(std::exchange(before, separator)).append(piece);
  return joined;
}

/// What precedes the first separator, or the whole text if there is none.
std::string_view Before(std::string_view text, char separator);

/// These know ASCII only and leave other bytes alone.
std::string_view TrimSpace(std::string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

/// `parsing "1.5": invalid syntax`, or `...: value out of range`.
Error NumberError(std::string_view text, std::errc reason);

/// Reads the whole text as a decimal number, with an optional sign.
template <std::integral T>
Result<T> ParseInteger(std::string_view text) {
  const auto digits = text.substr(text.starts_with('+') && !text.starts_with("+-") ? 1 : 0);
  T number{};
  const auto [end, reason] = std::from_chars(digits.begin(), digits.end(), number);
  if (end != digits.end()) return NumberError(text, std::errc::invalid_argument);
  if (reason != std::errc{}) return NumberError(text, reason);
  return number;
}

}  // namespace vesk
