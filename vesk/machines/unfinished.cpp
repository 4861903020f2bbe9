#include "vesk/machines/unfinished.h"

#include <set>
#include <unordered_set>

#include "vesk/log/log.h"
#include "vesk/machines/build.h"
#include "vesk/machines/names.h"
#include "vesk/machines/origins.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {
namespace {

/// Our own snapshots always record the mountpoint that their dataset had.
bool recordsProperties(const zfs::Dataset& snapshot) { return !snapshot.Mountpoint.empty(); }

bool markedRemoved(const zfs::Dataset& dataset) {
  return !dataset.IsSnapshot && dataset.Mountpoint == "/" && dataset.CanMount == "off" &&
         dataset.BootFS && !dataset.Mounted;
}

/// The root and the filesystems below it, in the order of the records.
DatasetList groupOf(const zfs::Dataset& root, const DatasetList& records) {
  DatasetList group{&root};
  for (const auto* dataset : records) {
    if (!dataset->IsSnapshot && isChild(root.Name, dataset->Name)) group.push_back(dataset);
  }
  return group;
}

/// What the model would give the state as its boot datasets: those of its base name that no state
/// holds, with what lies below them.
void attachBoot(State& state, const Model& model, const DatasetList& records) {
  std::set<const zfs::Dataset*> held;
  forEachSystemState(model, [&](const Machine&, const State& other) {
    for (const auto* dataset : other.getDatasets()) held.insert(dataset);
  });
  for (const auto* dataset : records) {
    if (dataset->IsSnapshot || held.contains(dataset) || !isBootDataset(*dataset)) continue;
    if (baseName(dataset->Name) != baseName(state.ID)) continue;
    state.Datasets.insert_or_assign(dataset->Name, groupOf(*dataset, records));
  }
}

}  // namespace

Names unfinishedSave(const zfs::Zfs& z, const Machine& machine, std::string_view name) {
  const std::string root = machine.ID + '@' + std::string(name);
  if (name.empty() || machine.History.contains(root)) return {};
  const auto root_snapshot = z.Find(root);
  const bool root_unfinished = root_snapshot && !recordsProperties(*root_snapshot);

  Names left;
  for (const auto* dataset : machine.getDatasetsWithUsers()) {
    const auto snapshot = z.Find(dataset->Name + '@' + std::string(name));
    if (!snapshot || dataset->Name == machine.ID) continue;
    const bool made_with_root = root_unfinished && poolOf(dataset->Name) == poolOf(machine.ID);
    const bool ours = !isUserDataset(dataset->Name) && recordsProperties(*snapshot);
    if (made_with_root || ours) left.push_back(snapshot->Name);
  }
  if (root_unfinished) left.push_back(root);
  return left;
}

Names unfinishedSaves(const Model& model) {
  std::unordered_set<const zfs::Dataset*> held;
  std::set<std::string_view> own;
  forEachSystemState(model, [&](const Machine& machine, const State& state) {
    for (const auto* dataset : state.getDatasets()) {
      held.insert(dataset);
      if (&state == &machine && dataset->Name != machine.ID) own.insert(dataset->Name);
    }
  });

  Names left;
  for (const auto& record : model.records) {
    const auto dataset = datasetPart(record->Name);
    if (!record->IsSnapshot || held.contains(record.get()) || !recordsProperties(*record)) continue;
    if (own.contains(dataset) && !isUserDataset(dataset)) left.push_back(record->Name);
  }
  return left;
}

Result<std::optional<UnfinishedRemoval>> unfinishedRemoval(const Context& ctx, const Model& model,
                                                           std::string_view id) {
  DatasetList records;
  for (const auto& record : model.records) records.push_back(record.get());
  const Origins origins(records);
  DatasetList found;
  for (const auto* dataset : records) {
    if (!markedRemoved(*dataset) || !idMatches(dataset->Name, id)) continue;
    const auto origin = origins.resolveOrigin(ctx, *dataset);
    if (origin && model.all.contains(*origin)) found.push_back(dataset);
  }
  if (found.empty()) return std::optional<UnfinishedRemoval>();
  if (found.size() > 1) {
    std::string lines;
    for (const auto* dataset : found) lines += Translatef("  - %s\n", dataset->Name);
    return Fail("multiple states are matching %s:\n%sPlease use full state path.", id, lines);
  }

  UnfinishedRemoval left{State(*found.front()), {}};
  left.state.Datasets.at(left.state.ID) = groupOf(*found.front(), records);
  attachBoot(left.state, model, records);
  for (const auto* dataset : records) {
    if (!dataset->IsSnapshot && isUserDataset(dataset->Name) &&
        hasTag(dataset->BootfsDatasets, left.state.ID)) {
      left.homes.push_back(dataset);
    }
  }
  return std::optional(std::move(left));
}

Result<> destroySnapshots(const Context& ctx, zfs::Zfs& z, const Names& names) {
  for (const auto& name : names) {
    log::Debugf(ctx, Untranslated("Destroying %s\n"), name);
    VESK_TRY(z.NewNoTransaction(ctx).DestroySnapshot(name));
  }
  return {};
}

}  // namespace vesk::machines
