#include "vesk/machines/origins.h"

#include "vesk/log/log.h"
#include "vesk/machines/names.h"

namespace vesk::machines {

Origins::Origins(const DatasetList& datasets) {
  for (const auto* dataset : datasets) {
    if (!dataset->IsSnapshot) filesystems_.emplace(dataset->Name, dataset);
  }
}

std::optional<std::string_view> Origins::resolveOrigin(const Context& ctx,
                                                       const zfs::Dataset& dataset) const {
  std::string_view origin = datasetPart(dataset.IsSnapshot ? dataset.Name : dataset.Origin);
  if (origin.empty()) return origin;

  // A scan that overlaps someone else's promotion can see origins that go round in a circle.
  for (auto steps = filesystems_.size(); steps > 0; --steps) {
    const auto found = filesystems_.find(origin);
    if (found == filesystems_.end()) break;
    if (found->second->Origin.empty()) return found->first;
    origin = datasetPart(found->second->Origin);
  }
  log::Warningf(ctx, "Didn't find origin %q for %q matching any dataset", origin, dataset.Name);
  return std::nullopt;
}

Clones::Clones(const DatasetList& datasets) {
  for (const auto* dataset : datasets) {
    if (!dataset->IsSnapshot && !dataset->Origin.empty())
      clones_[datasetPart(dataset->Origin)].push_back(dataset->Name);
  }
}

std::vector<std::string> Clones::promotedNames(const zfs::Dataset& snapshot) const {
  std::vector<std::string> names;
  const auto found = snapshot.IsSnapshot ? clones_.find(datasetPart(snapshot.Name)) : clones_.end();
  if (found == clones_.end()) return names;
  for (const auto clone : found->second) {
    names.push_back(std::string(clone).append("@").append(snapshotPart(snapshot.Name)));
  }
  return names;
}

}  // namespace vesk::machines
