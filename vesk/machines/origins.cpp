/*
 * Answers questions about the ancestry of clones from two maps, which the constructor fills and
 * the lookups only read. resolveOrigin walks from origin to origin in one; pendingName matches
 * names against both. The keys are views of the datasets' own strings, so the datasets must
 * outlive the object.
 */
#include "vesk/machines/origins.h"

#include <algorithm>

#include "vesk/log/log.h"
#include "vesk/machines/names.h"

namespace vesk::machines {

Origins::Origins(const DatasetList& datasets) {
  for (const auto* dataset : datasets) {
    if (dataset->IsSnapshot) continue;
    filesystems_.emplace(dataset->Name, dataset);
    if (!dataset->Origin.empty()) clones_[datasetPart(dataset->Origin)].push_back(dataset->Name);
  }
}

std::optional<std::string_view> Origins::resolveOrigin(const Context& ctx,
                                                       const zfs::Dataset& dataset) const {
  std::string_view origin = datasetPart(dataset.IsSnapshot ? dataset.Name : dataset.Origin);
  if (origin.empty()) return origin;

  // A scan that overlaps someone else's promotion can see origins that go round in a circle.
  for (auto steps = filesystems_.size(); steps > 0; --steps) {
    // With n filesystems, a chain that has no circle is done after at most n lookups. Running out
    // of steps ends in the same warning as an origin outside the set.
    const auto found = filesystems_.find(origin);
    if (found == filesystems_.end()) break;
    if (found->second->Origin.empty()) return found->first;
    origin = datasetPart(found->second->Origin);
  }
  log::Warningf(ctx, "Didn't find origin %q for %q matching any dataset", origin, dataset.Name);
  return std::nullopt;
}

std::string Origins::pendingName(const zfs::Dataset& snapshot) const {
  if (!snapshot.IsSnapshot || clones_.empty()) return {};
  const auto name = datasetPart(snapshot.Name);
  const auto clones = clones_.find(name);
  if (clones == clones_.end()) return {};
  // Nearest parent first. Stopping at 0 keeps slash - 1 from wrapping round to npos, which would
  // find the same slash again.
  for (auto slash = name.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = name.rfind('/', slash - 1)) {
    const auto above = filesystems_.find(name.substr(0, slash));
    if (above == filesystems_.end() || above->second->Origin.empty()) continue;
    const std::string clone =
        std::string(datasetPart(above->second->Origin)).append(name.substr(slash));
    // A fitting name is not enough: promotion moves the snapshots only to a clone of this very
    // dataset.
    if (std::ranges::find(clones->second, clone) != clones->second.end()) {
      return clone + "@" + std::string(snapshotPart(snapshot.Name));
    }
  }
  return {};
}

}  // namespace vesk::machines
