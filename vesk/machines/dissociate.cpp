#include "vesk/log/log.h"
#include "vesk/machines/changes.h"
#include "vesk/machines/home_directory.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// Another dataset whose files are at this one's mountpoint, such as a clone of it that was booted.
const zfs::Dataset* mountedInPlaceOf(const zfs::Dataset& home, const Model& model) {
  for (const auto& other : model.records) {
    if (other.get() != &home && other->Mounted && other->Mountpoint == home.Mountpoint) {
      return other.get();
    }
  }
  return nullptr;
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

Result<> Machines::DissociateUser(const Context& ctx, const std::string& user, bool removeHome) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to modify");
  if (user.empty()) return Fail("need an user name");
  VESK_TRY(checkUserName(user));

  log::Infof(ctx, "Dissociate user %q from current state", user);
  const Machine& machine = *model_.current;
  if (!machine.Users.contains(user)) return Fail("user %q not found on current state", user);
  const DatasetList group = machine.Users.at(user)->getDatasets();

  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    for (const auto* dataset : group) {
      if (!VESK_TRY(removeTag(transaction, *dataset, machine.ID))) continue;
      VESK_TRY(Wrap(transaction.SetProperty(zfs::kCanMountProp, "noauto", dataset->Name),
                    "couldn't set %q to canmount=noauto: ", dataset->Name));
    }
    return {};
  }));

  const zfs::Dataset& root = *group.front();
  if (!root.BootfsDatasets.empty()) return Refresh(ctx);
  if (const zfs::Dataset* other = mountedInPlaceOf(root, model_)) {
    log::Warningf(ctx, "Leaving %s alone: %q is mounted there", root.Mountpoint, other->Name);
  } else {
    if (removeHome) emptyHome(ctx, root.Mountpoint);
    unmountAll(ctx, *mounter_, group);
  }
  return Refresh(ctx);
}

}  // namespace vesk::machines
