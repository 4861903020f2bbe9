#include "vesk/machines/model.h"

#include <algorithm>

#include "vesk/machines/cmdline.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// Destroying a group takes everything below its root, whichever state that belongs to.
bool overlaps(const State& doomed, const State& needed) {
  return std::ranges::any_of(needed.getDatasetsWithUsers(), [&](const zfs::Dataset* dataset) {
    return std::ranges::any_of(doomed.Datasets, [&](const auto& group) {
      return dataset->Name == group.first || isChild(group.first, dataset->Name);
    });
  });
}

}  // namespace

DatasetList Model::bootedUsersDatasets() const {
  if (!bootParametersFromCmdline(cmdline).revert_user_data) return current->getUsersDatasets();
  DatasetList datasets = booted->getUsersDatasets();
  for (const auto& [user, home] : current->Users) {
    if (!booted->Users.contains(user)) append(datasets, home->getDatasets());
  }
  return datasets;
}

bool Model::isInUse(const State& state) const {
  // The command line may name the root in a form that we cannot read, or by a former name.
  if (state.isMountedRoot()) return true;
  return current && (overlaps(state, *booted) || overlaps(state, *current));
}

}  // namespace vesk::machines
