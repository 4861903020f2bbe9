/*
 * Decides whether a system or user state must stay. Both entry points run their tests in order and
 * stop at the first that holds, so the debug log gives the first reason found. The keep list and
 * the position come first, then names and dependents, and last whether the state is mounted or
 * lacks our tag. Nothing here changes a state.
 */
#include "vesk/log/log.h"
#include "vesk/machines/names.h"
#include "vesk/machines/retention.h"

namespace vesk::machines {

bool Retention::keepsSystemState(const State& state, std::int64_t position) const {
  if (keep_list_.contains(state.ID)) return true;
  // With keep_last_ at 3, positions 0, 1 and 2 stay whatever the later tests would say, and
  // position 3 goes on to them.
  if (position < keep_last_) {
    log::Debugf(ctx_, "Keeping snapshot %v as it's in the last %d snapshots", state.ID, keep_last_);
    return true;
  }
  return hasSnapshots(state) || isKeptByName(state) || hasClones(state) || isInUse(state) ||
         isNotOursToTake(state, &zfs::datasetSources::BootFS);
}

bool Retention::keepsUserState(const State& state, std::int64_t position,
                               const std::unordered_set<std::string_view>& system_snapshots) const {
  if (keep_list_.contains(state.ID)) return true;
  if (position < keep_last_) {
    log::Debugf(ctx_, "Keeping %v as it's in the last %d snapshots", state.ID, keep_last_);
    return true;
  }
  if (hasSnapshots(state) || isKeptByName(state)) return true;
  // Only a filesystem state is held by its link. A snapshot has to share its name with a system
  // snapshot, which is tested next.
  if (!state.isSnapshot() && state.linkedToSystemState()) {
    log::Debugf(ctx_, "Keeping %v as it's not a snapshot and associated to a system state",
                state.ID);
    return true;
  }
  if (state.isSnapshot() && system_snapshots.contains(snapshotPart(state.ID))) {
    log::Debugf(ctx_, "Keeping as snapshot %v is associated to a system snapshot", state.ID);
    return true;
  }
  return hasClones(state) || isInUse(state) ||
         isNotOursToTake(state, &zfs::datasetSources::BootfsDatasets);
}

bool Retention::hasSnapshots(const State& state) const {
  bool found = false;
  for (const auto& [root, group] : state.Datasets) {
    // front() needs every group to hold at least one dataset.
    if (!group.front()->HasSnapshotInHierarchy()) continue;
    log::Debugf(ctx_, "Keeping %v as it has a snapshot in its child hierarchy", state.ID);
    found = true;
  }
  return found;
}

bool Retention::isKeptByName(const State& state) const {
  // With all_ unset, rpool/ROOT/os_a@before stays, while @autovesk_ab12cd and filesystems are left
  // to the other tests.
  if (all_ || !isNamedByHand(state.ID)) return false;
  log::Debugf(ctx_, "Keeping snapshot %v as it's not a vesk one", state.ID);
  return true;
}

bool Retention::hasClones(const State& state) const {
  for (const auto* dataset : state.getDatasets()) {
    const auto clones = clones_.find(dataset->Name);
    if (clones == clones_.end() || clones->second.empty()) continue;
    log::Debugf(ctx_, "Keeping snapshot %v as at least %s dataset has dependencies", state.ID,
                dataset->Name);
    return true;
  }
  return false;
}

// A clone that was booted and is not yet committed has no time, and looks like the oldest of all.
bool Retention::isInUse(const State& state) const {
  if (!model_.isInUse(state)) return false;
  log::Debugf(ctx_, "Keeping %v as the system is running on it", state.ID);
  return true;
}

// A person may clone a state and use it elsewhere: a filesystem that is mounted, or whose root
// lacks the tag that we give every clone in the request that makes it, stays.
bool Retention::isNotOursToTake(const State& state, zfs::Source zfs::datasetSources::* tag) const {
  if (state.isSnapshot()) return false;
  for (const auto* dataset : state.getDatasets()) {
    if (!dataset->Mounted) continue;
    log::Debugf(ctx_, "Keeping %v as %s is mounted", state.ID, dataset->Name);
    return true;
  }
  // Only a tag set on the root itself counts: one inherited from a parent has another source, and
  // the state stays.
  if (state.root().sources.*tag == zfs::Source::kLocal) return false;
  log::Debugf(ctx_, "Keeping %v as we didn't make it", state.ID);
  return true;
}

}  // namespace vesk::machines
