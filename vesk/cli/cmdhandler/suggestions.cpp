#include "vesk/cli/cmdhandler/suggestions.h"

#include <algorithm>
#include <numeric>

#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {
namespace {

constexpr std::size_t kMaxSlips = 2;

/// The Levenshtein distance, in bytes.
std::size_t ld(std::string_view s, std::string_view t) {
  std::vector<std::size_t> row(t.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (const char letter : s) {
    std::size_t diagonal = row[0]++;
    for (std::size_t j = 1; j < row.size(); ++j) {
      const auto cost =
          letter == t[j - 1] ? diagonal : 1 + std::min({row[j], row[j - 1], diagonal});
      diagonal = std::exchange(row[j], cost);
    }
  }
  return row.back();
}

bool suggestsByPrefixOrLd(std::string_view typed, std::string_view candidate) {
  const std::string word = ToLower(typed);
  const std::string name = ToLower(candidate);
  return name.starts_with(word) || ld(word, name) <= kMaxSlips;
}

}  // namespace

Error SubcommandsRequiredWithSuggestions(const Command& group,
                                         std::span<const std::string> arguments) {
  std::string suggestions;
  for (const Command& child : group.children) {
    if (!arguments.empty() && !child.hidden && suggestsByPrefixOrLd(arguments[0], child.Name())) {
      suggestions += Translatef("\t%v\n", child.Name());
    }
  }
  const std::string requirement = Translatef("%s requires a valid subcommand", group.Name());
  if (suggestions.empty()) return Error(requirement);
  return Fail("%s. %s", requirement, Translatef("Did you mean this?\n") + suggestions);
}

}  // namespace vesk::cli
