#include "vesk/machines/remove.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/machines/changes.h"
#include "vesk/machines/dependencies.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"
#include "vesk/machines/unfinished.h"

namespace vesk::machines {
namespace {

Result<> untag(zfs::Transaction& transaction, const DatasetList& datasets, std::string_view id) {
  log::Debugf(transaction.Context(), "Untagging all datasets\n");
  for (const auto* dataset : datasets) {
    std::ignore = VESK_TRY(removeTag(transaction, *dataset, id));
  }
  return {};
}

Result<> untag(const Context& ctx, zfs::Zfs& z, const DatasetList& datasets, std::string_view id) {
  return inTransaction(
      ctx, z, [&](zfs::Transaction& transaction) { return untag(transaction, datasets, id); });
}

/// The filesystems of the users, which are tagged for the state.
DatasetList homesOf(const State& state) {
  DatasetList homes;
  for (const auto* dataset : state.getUsersDatasets()) {
    if (!dataset->IsSnapshot) homes.push_back(dataset);
  }
  return homes;
}

void logDependencies(const Context& ctx, const StateToDeps& deps) {
  log::Debugf(ctx, Untranslated("Depending states found:"));
  for (const auto& entry : deps.stateDeps) {
    log::Debugf(ctx, Untranslated("    - %s"), entry.state->ID);
  }
  log::Debugf(ctx, Untranslated("Depending datasets found:"));
  for (const auto* dataset : deps.datasetDeps) {
    log::Debugf(ctx, Untranslated("    - %s"), dataset->Name);
  }
}

std::string describe(const StateWithLinkedState& entry) {
  const State& state = *entry.state;
  std::string reason;
  if (!entry.linkedStateID.empty()) {
    reason = " " + Translatef("to unlink from %s", entry.linkedStateID);
  } else if (const auto tags = tagsOf(state); !tags.empty()) {
    reason = " " + Translatef("to remove. Currently linked to %s", Join(tags, ", "));
  }
  const Time time = state.LastUsed();
  return Translatef("  - %s (%s)%s\n", state.ID,
                    time == kZeroTime ? Translatef("No timestamp") : dateText(time), reason);
}

/// What the removal does beyond what was asked for; empty if nothing.
std::string consequences(const State& state, const StateToDeps& deps) {
  const auto& [states, datasets] = deps;
  std::string text;
  if (const State* parent = state.parentSystemState()) {
    text += Translatef("%s will be detached from system state %s\n", state.ID, parent->ID);
  }
  if (states.size() > state.Users.size() + 1) {
    text += Translatef("%s has a dependency linked to some states:\n", state.ID);
    for (auto entry = states.rbegin() + 1; entry != states.rend(); ++entry) {
      text += describe(*entry);
    }
  }
  if (!datasets.empty()) text += Translatef("%s has a dependency on some datasets:\n", state.ID);
  for (auto dataset = datasets.rbegin(); dataset != datasets.rend(); ++dataset) {
    text += Translatef("  - %s\n", (*dataset)->Name);
  }
  return text;
}

void announce(const Context& ctx, const StateToDeps& deps) {
  for (const auto* dataset : deps.datasetDeps) {
    log::RemotePrintf(ctx, "Deleting dataset %s\n", dataset->Name);
  }
  for (const auto& entry : deps.stateDeps) {
    log::RemotePrintf(ctx, "Deleting state %s\n", entry.state->ID);
  }
}

Result<> removeAll(const Context& ctx, zfs::Zfs& z, const StateToDeps& deps) {
  for (const auto* dataset : deps.datasetDeps) {
    VESK_TRY(Wrap(z.NewNoTransaction(ctx).Destroy(dataset->Name), "Couldn't remove dataset %s: %v",
                  dataset->Name));
  }
  // A filesystem state untags its users itself, once it is out of the model.
  std::set<std::string_view> untagging;
  for (const auto& [state, linked_id] : deps.stateDeps) {
    if (linked_id.empty() && !state->isSnapshot()) untagging.insert(state->ID);
  }
  for (const auto& [state, linked_id] : deps.stateDeps) {
    if (untagging.contains(linked_id)) continue;
    VESK_TRY(Wrap(remove(ctx, z, *state, linked_id), "Couldn't remove state %s: %v", state->ID));
  }
  return {};
}

/// The root's snapshot goes first: without it the others make no state, and are what an unfinished
/// save would leave, which a collection or a removal by name clears.
Result<> destroySnapshotState(const Context& ctx, zfs::Zfs& z, const State& state) {
  Names others;
  for (const auto* dataset : state.getDatasets()) {
    if (dataset->Name != state.ID) others.push_back(dataset->Name);
  }
  log::Debugf(ctx, Untranslated("Destroying %s\n"), state.ID);
  VESK_TRY(
      Wrap(z.NewNoTransaction(ctx).DestroySnapshot(state.ID), "Couldn't destroy %s: %v", state.ID));
  return Wrap(destroySnapshots(ctx, z, others), "Couldn't destroy %s: %v", state.ID);
}

/// The homes lose their tags, then the boot groups go, and the root's group last: ZFS destroys a
/// filesystem only once nothing is below it. The model lists no state for a system root whose
/// canmount is "off", so for a clone in a machine's history that mark goes first: a cut then leaves
/// no state, but what unfinishedRemoval finds. The mark and the tags change in one transaction,
/// which a failure or a caller who leaves undoes whole: nothing is destroyed until it is done. A
/// machine's own root is no clone, and keeps the canmount that it has.
Result<> destroyFilesystemState(const Context& ctx, zfs::Zfs& z, const State& state,
                                const DatasetList& homes) {
  VESK_TRY(inTransaction(ctx, z, [&](zfs::Transaction& transaction) -> Result<> {
    if (!state.root().Origin.empty() && state.root().CanMount != "off") {
      log::Debugf(ctx, Untranslated("Taking %s out of the states\n"), state.ID);
      VESK_TRY(Wrap(transaction.SetProperty(zfs::kCanMountProp, "off", state.ID),
                    "couldn't switch %q canmount property to %q: ", state.ID, "off"));
    }
    return untag(transaction, homes, state.ID);
  }));
  for (const auto& [root, group] : state.Datasets) {
    if (root == state.ID) continue;
    log::Debugf(ctx, Untranslated("Destroying %s\n"), root);
    VESK_TRY(Wrap(z.NewNoTransaction(ctx).Destroy(root), "Couldn't destroy %s: %v", root));
  }
  log::Debugf(ctx, Untranslated("Destroying %s\n"), state.ID);
  return Wrap(z.NewNoTransaction(ctx).Destroy(state.ID), "Couldn't destroy %s: %v", state.ID);
}

/// The save that a removal of `id` would clear what a cut left of: of the current machine's state,
/// or with a user of that user's home on it. None if `id` names another machine's.
std::optional<std::pair<Save, std::string>> saveNamed(const Model& model, std::string_view id,
                                                      const std::string& user) {
  if (!model.current) return {};
  const auto home = model.current->Users.find(user);
  if (!user.empty() && home == model.current->Users.end()) return {};
  Save save = user.empty() ? systemSave(*model.current) : userSave(*home->second);
  const auto name = snapshotPart(id);
  if (name.empty()) return std::pair(std::move(save), std::string(id));
  if (!idMatches(save.root, datasetPart(id))) return {};
  return std::pair(std::move(save), std::string(name));
}

/// Once what a cut save left has gone, fails if snapshots of its name stay that lack our proof: we
/// cannot tell those from a person's, who must decide.
Result<> checkNothingLeft(const zfs::Zfs& z, const Save& save, const std::string& name) {
  if (const auto others = madeByOthers(z, save, name); !others.empty()) {
    return Fail(
        "Removed what Vesk made of %s, but left %s: Vesk cannot tell them from snapshots that a "
        "person made. If nobody made them by hand, remove each with \"zfs destroy NAME\"",
        name, Join(others, ", "));
  }
  return {};
}

}  // namespace

Result<> remove(const Context& ctx, zfs::Zfs& z, const State& state, std::string_view linked_id) {
  log::Debugf(ctx, "Removing state %s. linkedStateID: %s\n", state.ID, linked_id);
  if (!linked_id.empty()) {
    return state.isSnapshot() ? Result<>() : untag(ctx, z, state.getDatasets(), linked_id);
  }
  if (!state.isSnapshot()) return destroyFilesystemState(ctx, z, state, homesOf(state));

  for (const auto& [user, home] : state.Users) VESK_TRY(remove(ctx, z, *home, state.ID));
  return destroySnapshotState(ctx, z, state);
}

Result<> Machines::RemoveState(const Context& ctx, const std::string& id, const std::string& user,
                               bool force, bool dry_run) {
  const auto found = model_.IDToState(ctx, id, user);
  const auto save = found ? std::nullopt : saveNamed(model_, id, user);
  if (const auto left = save ? unfinishedSave(z_, save->first, save->second) : Names();
      !left.empty()) {
    if (dry_run) {
      for (const auto& name : left) log::RemotePrintf(ctx, "Deleting dataset %s\n", name);
      return {};
    }
    auto outcome = destroySnapshots(ctx, z_, left);
    outcome ? refresh(ctx) : recover(ctx);
    VESK_TRY(outcome);
    return checkNothingLeft(z_, save->first, save->second);
  }
  if (const auto removal = found || !user.empty() ? std::optional<UnfinishedRemoval>()
                                                  : VESK_TRY(unfinishedRemoval(ctx, model_, id))) {
    if (dry_run) {
      log::RemotePrintf(ctx, "Deleting state %s\n", removal->state.ID);
      return {};
    }
    auto outcome = destroyFilesystemState(ctx, z_, removal->state, removal->homes);
    outcome ? refresh(ctx) : recover(ctx);
    return outcome;
  }
  const State& state = *VESK_TRY(Wrap(found, "Couldn't find state: %v"));
  const StateToDeps deps = getDependencies(z_.NewNoTransaction(ctx), model_, state);
  z_.RefreshMounted();
  if (std::ranges::any_of(deps.stateDeps, [&](const StateWithLinkedState& entry) {
        return entry.linkedStateID.empty() && model_.isInUse(*entry.state);
      })) {
    return Fail("Removing current system state isn't allowed");
  }
  logDependencies(ctx, deps);

  if (const std::string text = force ? "" : consequences(state, deps); !text.empty()) {
    return Error(text).WithKind(ErrStateRemovalNeedsConfirmation{text});
  }
  if (dry_run) {
    announce(ctx, deps);
    return {};
  }
  auto outcome = removeAll(ctx, z_, deps);
  outcome ? refresh(ctx) : recover(ctx);
  return outcome;
}

}  // namespace vesk::machines
