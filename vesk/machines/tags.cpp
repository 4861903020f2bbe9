/*
 * Splits comma-separated tag lists into pieces to test, drop or expand them.
 */
#include "vesk/machines/tags.h"

#include <algorithm>

#include "vesk/base/text.h"

namespace vesk::machines {

bool hasTag(std::string_view tags, std::string_view id) {
  return std::ranges::count(Split(tags, ','), id) > 0;
}

std::string withoutTag(std::string_view tags, std::string_view id) {
  auto pieces = Split(tags, ',');
  std::erase(pieces, id);
  return Join(pieces, ",");
}

std::vector<std::string_view> namesInBootfsDatasets(std::string_view tags) {
  auto names = Split(tags, ',');
  const auto first = names.front();
  // Only the first piece is expanded: "a/b/c,d/e" adds "a" and "a/b", but not "d".
  for (auto at = first.find('/'); at != std::string_view::npos; at = first.find('/', at + 1)) {
    names.push_back(first.substr(0, at));
  }
  std::erase(names, std::string_view());
  std::ranges::sort(names);
  // unique drops only equal neighbours, so the sort must come first.
  names.erase(std::ranges::unique(names).begin(), names.end());
  return names;
}

}  // namespace vesk::machines
