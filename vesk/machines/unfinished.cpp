#include "vesk/machines/unfinished.h"

#include <set>
#include <unordered_set>

#include "vesk/log/log.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// Our own snapshots always record the mountpoint that their dataset had.
bool recordsProperties(const zfs::Dataset& snapshot) { return !snapshot.Mountpoint.empty(); }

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

Result<> destroySnapshots(const Context& ctx, zfs::Zfs& z, const Names& names) {
  for (const auto& name : names) {
    log::Debugf(ctx, Untranslated("Destroying %s\n"), name);
    VESK_TRY(z.NewNoTransaction(ctx).DestroySnapshot(name));
  }
  return {};
}

}  // namespace vesk::machines
