#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>

#include "vesk/log/log.h"
#include "vesk/machines/changes.h"
#include "vesk/machines/home_directory.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {
namespace {

/// False, with a warning, if another dataset is mounted where this one belongs.
bool ownsMountpoint(const Context& ctx, const zfs::Dataset& dataset, const Model& model) {
  for (const auto& other : model.records) {
    if (other.get() != &dataset && other->Mounted && other->Mountpoint == dataset.Mountpoint) {
      log::Warningf(ctx, "Leaving %s alone: %q is mounted there", dataset.Mountpoint, other->Name);
      return false;
    }
  }
  return true;
}

/// Empties the home's directory and its own datasets within it, but no disk or share mounted there.
void emptyAll(const Context& ctx, const DatasetList& group) {
  const zfs::Dataset& root = *group.front();
  for (const auto* dataset : group) {
    if (dataset == &root ||
        (dataset->Mounted && dataset->Mountpoint.starts_with(root.Mountpoint + "/"))) {
      emptyHome(ctx, dataset->Mountpoint);
    }
  }
}

/// Unmounts children before parents. Unmounting "/" would make the running system read-only.
void unmountAll(const Context& ctx, Mounter& mounter, const DatasetList& group) {
  for (auto dataset = group.rbegin(); dataset != group.rend(); ++dataset) {
    const std::string& mountpoint = (*dataset)->Mountpoint;
    auto unmounted = checkHome(mountpoint);
    if (unmounted) unmounted = mounter.Unmount(mountpoint);
    if (!unmounted) log::Warningf(ctx, "Couldn't unmount %s: %v", mountpoint, unmounted.error());
  }
}

/// The user's home that a dissociation has untagged but not yet unmounted, followed by its
/// descendants in name order; empty if there is none. Dissociating sets "noauto" before it clears
/// the tags, and the tags it clears stay set locally, to nothing: a person's dataset has none.
DatasetList interruptedDissociation(const Model& model, std::string_view user) {
  std::map<std::string_view, const zfs::Dataset*> datasets;
  for (const auto& record : model.records) {
    if (!record->IsSnapshot) datasets.emplace(record->Name, record.get());
  }
  const auto freed = [&](const zfs::Dataset& dataset) {
    const auto root = getUserDatasetRoot(dataset.Name);
    return !root.empty() && zfs::parentName(dataset.Name).size() + 1 == root.size() &&
           userFromDatasetName(dataset.Name) == user && dataset.BootfsDatasets.empty() &&
           dataset.sources.BootfsDatasets == zfs::Source::kLocal && dataset.CanMount == "noauto" &&
           dataset.Mounted;
  };
  const auto home =
      std::ranges::find_if(datasets, [&](const auto& entry) { return freed(*entry.second); });
  if (home == datasets.end()) return {};
  DatasetList group = {home->second};
  for (auto below = std::next(home); below != datasets.end(); ++below) {
    if (isChild(home->first, below->first)) group.push_back(below->second);
  }
  return group;
}

/// Unmounts a home that belongs to no state any more, and with `remove_home` empties it first. A
/// directory where another dataset is mounted is left alone.
void release(const Context& ctx, Mounter& mounter, const Model& model, DatasetList group,
             bool remove_home) {
  if (!ownsMountpoint(ctx, *group.front(), model)) return;
  std::erase_if(group, [&](auto* dataset) { return !ownsMountpoint(ctx, *dataset, model); });
  if (remove_home) emptyAll(ctx, group);
  unmountAll(ctx, mounter, group);
}

}  // namespace

Result<> Machines::DissociateUser(const Context& ctx, const std::string& user, bool remove_home) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to modify");
  if (user.empty()) return Fail("need an user name");
  VESK_TRY(checkUserName(user));

  log::Infof(ctx, "Dissociate user %q from current state", user);
  const Machine& machine = *model_.current;
  if (!machine.Users.contains(user)) {
    z_.RefreshMounted();
    const DatasetList freed = interruptedDissociation(model_, user);
    if (freed.empty()) return Fail("user %q not found on current state", user);
    release(ctx, *mounter_, model_, freed, remove_home);
    return Refresh(ctx);
  }
  const DatasetList group = machine.Users.at(user)->getDatasets();

  // A tag links the user to the state, so the tags go after canmount, and the root's after those
  // below it.
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    for (const auto* dataset : group) {
      if (!hasTag(dataset->BootfsDatasets, machine.ID)) continue;
      VESK_TRY(Wrap(transaction.SetProperty(zfs::kCanMountProp, "noauto", dataset->Name),
                    "couldn't set %q to canmount=noauto: ", dataset->Name));
    }
    for (auto dataset = group.rbegin(); dataset != group.rend(); ++dataset) {
      std::ignore = VESK_TRY(removeTag(transaction, **dataset, machine.ID));
    }
    return {};
  }));

  // Until a boot with reverted user data is committed, a clone is mounted in the home's place.
  z_.RefreshMounted();
  if (group.front()->BootfsDatasets.empty()) release(ctx, *mounter_, model_, group, remove_home);
  return Refresh(ctx);
}

}  // namespace vesk::machines
