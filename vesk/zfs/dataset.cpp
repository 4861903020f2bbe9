/*
 * Answers simple questions about a cached record from its own fields and children, without asking
 * ZFS.
 */
#include "vesk/zfs/dataset.h"

#include <algorithm>

#include "vesk/i18n/messages.h"

namespace vesk::zfs {

std::string_view sourceName(Source source) {
  return source == Source::kLocal ? "local" : source == Source::kInherited ? "inherited" : "";
}

bool Dataset::HasSnapshotInHierarchy() const {
  // A snapshot has neither kind of child, so for it this is false.
  return !snapshots.empty() || std::ranges::any_of(filesystems, &Dataset::HasSnapshotInHierarchy);
}

Result<bool> Dataset::IsUserDataset() const {
  if (!Name.contains("/USERDATA/")) return false;
  if (IsSnapshot) return Fail("IsUserDataset called on snapshot %q.", Name);
  return sources.BootfsDatasets != Source::kNone;
}

}  // namespace vesk::zfs
