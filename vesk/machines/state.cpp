/*
 * Builds the lists of datasets that a state and its users' homes consist of, and answers how a
 * state is tied to a system state.
 */
#include "vesk/machines/state.h"

#include <algorithm>
#include <unordered_set>

#include "vesk/machines/names.h"

namespace vesk::machines {

// The root's group starts with the root alone; linkedToSystemState reads the front of each group,
// so none may be left empty.
State::State(const zfs::Dataset& root) : ID(root.Name), root_(&root) { Datasets[ID] = {&root}; }

DatasetList State::getDatasets() const {
  DatasetList datasets;
  for (const auto& [name, group] : Datasets) append(datasets, group);
  return datasets;
}

DatasetList State::getUsersDatasets() const {
  DatasetList datasets;
  for (const auto& [user, state] : Users) append(datasets, state->getDatasets());
  return datasets;
}

DatasetList State::getDatasetsWithUsers() const {
  DatasetList datasets = getDatasets();
  append(datasets, getUsersDatasets());
  return datasets;
}

const State* State::parentSystemState() const {
  if (!linked_to) return nullptr;
  // The user must have an entry in linked_to->Users, as the result of the lookup is read at once.
  return linked_to->Users.find(userFromDatasetName(ID))->second == this ? linked_to : nullptr;
}

bool State::linkedToSystemState() const {
  return std::ranges::any_of(
      Datasets, [](const auto& group) { return !group.second.front()->BootfsDatasets.empty(); });
}

void append(DatasetList& list, const DatasetList& more) {
  list.insert(list.end(), more.begin(), more.end());
}

DatasetList diffDatasets(DatasetList list, const DatasetList& others) {
  // Compares records by address, not by name.
  const std::unordered_set<const zfs::Dataset*> excluded(others.begin(), others.end());
  std::erase_if(list, [&](const zfs::Dataset* dataset) { return excluded.contains(dataset); });
  return list;
}

}  // namespace vesk::machines
