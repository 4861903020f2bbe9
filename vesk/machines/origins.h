#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/machines/state.h"

namespace vesk::machines {

/// Follows chains of clones back to where they began, among a given set of datasets.
class Origins {
 public:
  explicit Origins(const DatasetList& datasets);

  /// The name of the filesystem from which a clone or a snapshot descends and which is no clone
  /// itself; empty for such a filesystem. None, with a warning, if the chain leaves the set.
  std::optional<std::string_view> resolveOrigin(const Context& ctx,
                                                const zfs::Dataset& dataset) const;

  /// A commit promotes a state's clones one dataset at a time, a parent before its children. Each
  /// promotion moves the snapshots of one dataset over to its clone, and makes the dataset that it
  /// was cloned from a clone of it. Until the last, the snapshots of the children that it has yet
  /// to reach are still on the datasets that their clones were made from. This gives the name that
  /// such a snapshot will have: for a/var@s, x/var@s if x/var is a clone of a snapshot of a/var and
  /// a is one of a snapshot of x, where the nearest such a counts. Empty for any other dataset.
  std::string pendingName(const zfs::Dataset& snapshot) const;

 private:
  std::unordered_map<std::string_view, const zfs::Dataset*> filesystems_;
  /// By the filesystem that they were made from.
  std::unordered_map<std::string_view, std::vector<std::string_view>> clones_;
};

}  // namespace vesk::machines
