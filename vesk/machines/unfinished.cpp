/*
 * Finds what interrupted saves and removals left behind, and destroys snapshots by name.
 * unfinishedSave looks up one snapshot name on all datasets of a save and decides from the mark
 * and the recorded properties which snapshots may go. unfinishedSaves applies that to the machines
 * and homes of the model and adds stray snapshots from its records. unfinishedRemoval instead
 * rebuilds the state of a half-removed clone from the records, since the model does not hold it.
 * The order of the snapshot lists matters, because destroySnapshots stops at the first failure.
 */
#include "vesk/machines/unfinished.h"

#include <map>
#include <set>
#include <unordered_set>

#include "vesk/log/log.h"
#include "vesk/machines/build.h"
#include "vesk/machines/names.h"
#include "vesk/machines/origins.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {
namespace {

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
  // Records are matched by address, so `records` must be the model's own. Without this check, boot
  // datasets that another state still holds could be attached here.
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

Save systemSave(const Machine& machine) {
  return {kSystemSave, machine.ID, machine.getDatasetsWithUsers()};
}

Save userSave(const State& home) { return {kUserSave, home.ID, home.getDatasets()}; }

bool recordsProperties(const zfs::Dataset& snapshot) { return !snapshot.Mountpoint.empty(); }

bool isUnfinished(const zfs::Dataset& snapshot) {
  return !snapshot.Save.empty() && !recordsProperties(snapshot);
}

bool madeByUs(const zfs::Dataset& snapshot) {
  return !snapshot.Save.empty() || recordsProperties(snapshot);
}

Names unfinishedSave(const zfs::Zfs& z, const Save& save, std::string_view name) {
  if (name.empty()) return {};
  const auto snapshotOf = [&](const std::string& dataset) {
    return z.Find(dataset + '@' + std::string(name));
  };
  const auto root = snapshotOf(save.root);
  if (root && recordsProperties(*root)) return {};
  // A root that gets this far lacks its properties, so a mark of the same kind shows that the save
  // was cut before its end.
  const bool root_left = root && root->Save == save.kind;

  Names left;
  for (const auto* dataset : save.datasets) {
    const auto snapshot = snapshotOf(dataset->Name);
    if (!snapshot || dataset->Name == save.root) continue;
    // For a home's snapshot marked "system" that has its properties, the root decides: with an
    // unfinished root it is listed, without one it stays.
    const bool system = !isUserDataset(dataset->Name);
    const bool outlives_its_system =
        save.kind == kSystemSave && !system && !root_left && recordsProperties(*snapshot);
    const bool ours = snapshot->Save == save.kind && !outlives_its_system;
    const bool ours_before_marks = system && snapshot->Save.empty() && recordsProperties(*snapshot);
    if (ours || ours_before_marks) left.push_back(snapshot->Name);
  }
  // The root goes last because it is the evidence: if destruction stops halfway, the next call
  // still finds root_left true and can claim the homes' snapshots that have their properties.
  if (root_left) left.push_back(root->Name);
  return left;
}

Names madeByOthers(const zfs::Zfs& z, const Save& save, std::string_view name) {
  Names others;
  for (const auto* dataset : save.datasets) {
    const auto snapshot = z.Find(dataset->Name + '@' + std::string(name));
    if (snapshot && !madeByUs(*snapshot)) others.push_back(snapshot->Name);
  }
  return others;
}

Names unfinishedSaves(const zfs::Zfs& z, const Model& model) {
  std::unordered_set<const zfs::Dataset*> held;
  // The datasets of each machine's current state, except its root: stray snapshots of the root are
  // left to unfinishedSave. The views point into the records' names, so the records must outlive
  // them.
  std::set<std::string_view> own;
  forEachSystemState(model, [&](const Machine& machine, const State& state) {
    for (const auto* dataset : state.getDatasets()) {
      held.insert(dataset);
      if (&state == &machine && dataset->Name != machine.ID) own.insert(dataset->Name);
    }
  });

  Names left;
  // The scan of the records and several saves can find the same snapshot; it is listed once, where
  // it was first found.
  std::set<std::string> taken;
  const auto take = [&](const Names& names) {
    for (const auto& name : names) {
      if (taken.insert(name).second) left.push_back(name);
    }
  };
  // Limits the search below to names that occur with a mark on one of a save's datasets, instead
  // of trying every snapshot name on every save.
  std::map<std::string_view, std::set<std::string_view>> marked;  // Dataset to snapshot names.
  for (const auto& record : model.records) {
    if (!record->IsSnapshot) continue;
    const auto dataset = datasetPart(record->Name);
    if (!record->Save.empty()) marked[dataset].insert(snapshotPart(record->Name));
    // A snapshot that a system state holds is in use and is passed over, as is one without
    // recorded properties, which only its mark can identify.
    if (held.contains(record.get()) || !recordsProperties(*record)) continue;
    if (own.contains(dataset) && !isUserDataset(dataset)) take({record->Name});
  }

  for (const auto& [id, machine] : model.all) {
    std::vector<Save> saves{systemSave(machine)};
    for (const auto& [user, home] : machine.Users) saves.push_back(userSave(*home));
    for (const auto& save : saves) {
      std::set<std::string_view> names;
      for (const auto* dataset : save.datasets) {
        if (const auto found = marked.find(dataset->Name); found != marked.end()) {
          names.insert(found->second.begin(), found->second.end());
        }
      }
      for (const auto name : names) take(unfinishedSave(z, save, name));
    }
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
    // The marks alone do not tie a dataset to a known system; its origin must resolve to one of
    // the model's machines. A dataset whose origin cannot be resolved is passed over.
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
  // The constructor put only the root in this group, so it is replaced by the root with its
  // descendants before attachBoot adds further groups.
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
    // Returns on the first failure, so whatever comes later in the list, such as an unfinished
    // root, is still there for another attempt.
    VESK_TRY(z.NewNoTransaction(ctx).DestroySnapshot(name));
  }
  return {};
}

}  // namespace vesk::machines
