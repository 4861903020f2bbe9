#include "vesk/machines/build.h"

#include <algorithm>
#include <unordered_set>

#include "vesk/machines/cmdline.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// By depth, then by name: parents come before children, and a filesystem before its snapshots.
DatasetList inDatasetOrder(const std::vector<zfs::DatasetRef>& records) {
  struct Entry {
    std::ptrdiff_t depth;
    std::string_view name;
    const zfs::Dataset* dataset;
    auto operator<=>(const Entry&) const = default;
  };
  // The sort reads each name many times, so it gets them side by side.
  std::string names;
  for (const auto& record : records) names += record->Name;
  std::string_view rest = names;
  std::vector<Entry> entries;
  entries.reserve(records.size());
  for (const auto& record : records) {
    const auto name = rest.substr(0, record->Name.size());
    rest.remove_prefix(name.size());
    entries.push_back({std::ranges::count(name, '/'), name, record.get()});
  }
  std::ranges::sort(entries);

  DatasetList datasets;
  datasets.reserve(entries.size());
  for (const auto& entry : entries) datasets.push_back(entry.dataset);
  return datasets;
}

/// The datasets of every system state, then the mountable boot datasets that none of them took.
DatasetList systemDatasetsOf(const Model& model, const DatasetList& boot) {
  DatasetList datasets;
  std::unordered_set<const zfs::Dataset*> taken;
  forEachSystemState(model, [&](const Machine&, const State& state) {
    for (const auto& [root, group] : state.Datasets) {
      append(datasets, group);
      if (root != state.ID) taken.insert(group.begin(), group.end());
    }
  });
  for (const auto* dataset : boot) {
    if (dataset->CanMount != "off" && !taken.contains(dataset)) datasets.push_back(dataset);
  }
  return datasets;
}

/// Sets `current` and `booted`. A snapshot is never run itself: the early boot has cloned it and
/// mounted the clone at "/", so the state to look for is the one mounted there. The clone is on the
/// snapshot's pool; a system on another, imported under an alternate root, looks mounted there too.
void findFromRoot(std::string_view root, Model& model) {
  const bool snapshot = root.contains('@');
  forEachSystemState(model, [&](const Machine& machine, const State& state) {
    const bool matches =
        snapshot ? state.isMountedRoot() && poolOf(state.ID) == poolOf(root) : state.ID == root;
    if (matches && !model.current) {
      model.current = &machine;
      model.booted = &state;
    }
  });
}

}  // namespace

Model buildModel(const Context& ctx, std::vector<zfs::DatasetRef> records, std::string cmdline) {
  Model model;
  model.cmdline = std::move(cmdline);
  model.records = std::move(records);

  const DatasetList datasets = inDatasetOrder(model.records);
  const Origins origins(datasets);
  const Leftovers leftovers = populate(ctx, datasets, origins, model);
  linkUsers(ctx, leftovers.users, origins, model);
  attachBootDatasets(leftovers.boot, origins, model);
  model.allSystemDatasets = systemDatasetsOf(model, leftovers.boot);
  for (auto& [id, machine] : model.all) machine.PersistentDatasets = model.allPersistentDatasets;
  findFromRoot(bootParametersFromCmdline(model.cmdline).root, model);
  return model;
}

}  // namespace vesk::machines
