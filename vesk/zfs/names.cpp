/*
 * Takes dataset names apart and builds clone names by text alone, without asking ZFS.
 */
#include "vesk/zfs/names.h"

#include <algorithm>

#include "vesk/base/text.h"

namespace vesk::zfs {

constexpr auto kNowhere = std::string_view::npos;

// Both parts are views into `name`, which must outlive them.
SnapshotName splitSnapshotName(std::string_view name) {
  const auto at = name.rfind('@');
  if (at == kNowhere) return {.dataset = name};
  return {.dataset = name.substr(0, at), .snapshot = name.substr(at + 1)};
}

std::string_view parentName(std::string_view name) {
  const auto last = name.find_last_of("/@");
  return last == kNowhere ? "." : name.substr(0, last);
}

// For "rpool/USERDATA/mary_ann_abc/docs" the first underscore is at 19 and the next slash at 27.
// Searching back from there finds the one at 23, so only "abc" is replaced.
std::string CloneName(std::string_view dataset, std::string_view suffix) {
  const auto userdata = ToLower(dataset).find("/userdata/");
  auto underscore = dataset.find('_', userdata != kNowhere ? userdata : dataset.find('/'));
  const auto end = std::min(dataset.find('/', underscore), dataset.size());
  // A user's name may hold underscores of its own.
  if (underscore != kNowhere && userdata != kNowhere) underscore = dataset.rfind('_', end);
  return std::string(dataset.substr(0, underscore))
      .append("_")
      .append(suffix)
      .append(dataset.substr(end));
}

}  // namespace vesk::zfs
