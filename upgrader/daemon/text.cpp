/*
 * Small helpers that cut text into pieces and put it together again.
 */
#include "upgrader/daemon/text.h"

#include <algorithm>

namespace upgrader::daemon {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\n\f\r";
  // With nothing but white space, npos is cut to the size and all is removed; below, npos + 1
  // wraps to 0.
  text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
  return text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  // `<=` yields the empty piece after a final separator: "a," gives "a" and "".
  for (std::size_t start = 0; !text.empty() && start <= text.size();) {
    const auto end = std::min(text.find(separator, start), text.size());
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string> split_lines(std::string_view text) {
  auto lines = split(text, '\n');
  if (text.ends_with('\n')) lines.pop_back();
  return lines;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (const auto& piece : pieces) {
    // Compares addresses, not values, so a later piece equal to the first still gets its
    // separator.
    if (&piece != pieces.data()) text += separator;
    text += piece;
  }
  return text;
}

}  // namespace upgrader::daemon
