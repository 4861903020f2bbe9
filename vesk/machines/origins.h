#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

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

}  // namespace vesk::machines
