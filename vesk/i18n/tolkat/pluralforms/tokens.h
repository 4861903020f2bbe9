#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/result.h"

namespace vesk::i18n::tolkat::pluralforms {

using Tokens = std::span<const std::string>;

/// Cuts a text into operators, numbers, "n" and whole parenthesised groups, after dropping a pair
/// of parentheses that encloses all of it. Other characters are skipped.
std::vector<std::string> Tokenize(std::string_view text);

bool Contains(Tokens tokens, std::string_view token);

struct Sides {
  Tokens left;
  Tokens right;
};

/// The tokens before and after the first `separator`.
Result<Sides> SplitTokens(Tokens tokens, std::string_view separator);

}  // namespace vesk::i18n::tolkat::pluralforms
