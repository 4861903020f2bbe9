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

 private:
  std::unordered_map<std::string_view, const zfs::Dataset*> filesystems_;
};

/// A commit promotes a state's clones one dataset at a time, and each promotion moves the snapshots
/// of one dataset over to its clone. Until the last, the snapshots of the datasets that it has yet
/// to reach are still where the clones were made from, and these say what they will be called.
class Clones {
 public:
  explicit Clones(const DatasetList& datasets);

  /// The name that the snapshot takes on each clone of its dataset, in the order of the datasets;
  /// none for a filesystem.
  std::vector<std::string> promotedNames(const zfs::Dataset& snapshot) const;

 private:
  /// By the filesystem that they were made from.
  std::unordered_map<std::string_view, std::vector<std::string_view>> clones_;
};

}  // namespace vesk::machines
