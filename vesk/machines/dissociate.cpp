#include "vesk/log/log.h"
#include "vesk/machines/changes.h"
#include "vesk/machines/home_directory.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"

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

}  // namespace

Result<> Machines::DissociateUser(const Context& ctx, const std::string& user, bool remove_home) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to modify");
  if (user.empty()) return Fail("need an user name");
  VESK_TRY(checkUserName(user));

  log::Infof(ctx, "Dissociate user %q from current state", user);
  const Machine& machine = *model_.current;
  if (!machine.Users.contains(user)) return Fail("user %q not found on current state", user);
  DatasetList group = machine.Users.at(user)->getDatasets();

  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    for (const auto* dataset : group) {
      if (!VESK_TRY(removeTag(transaction, *dataset, machine.ID))) continue;
      VESK_TRY(Wrap(transaction.SetProperty(zfs::kCanMountProp, "noauto", dataset->Name),
                    "couldn't set %q to canmount=noauto: ", dataset->Name));
    }
    return {};
  }));

  // Until a boot with reverted user data is committed, a clone is mounted in the home's place.
  z_.RefreshMounted();
  if (group.front()->BootfsDatasets.empty() && ownsMountpoint(ctx, *group.front(), model_)) {
    std::erase_if(group, [&](auto* dataset) { return !ownsMountpoint(ctx, *dataset, model_); });
    if (remove_home) emptyAll(ctx, group);
    unmountAll(ctx, *mounter_, group);
  }
  return Refresh(ctx);
}

}  // namespace vesk::machines
