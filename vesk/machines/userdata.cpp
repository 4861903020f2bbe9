#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/machines/home_directory.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

void logReuseCheck(const Context& ctx) {
  log::Debugf(ctx,
              "Trying to check if there is a user or home directory already attached to this "
              "machine");
}

/// The dataset that is mounted at `home` and belongs to a user other than `except`, with its user.
std::pair<const zfs::Dataset*, std::string_view> findHome(const Machine& machine,
                                                          std::string_view home,
                                                          const State* except = nullptr) {
  for (const auto& [user, state] : machine.Users) {
    if (state == except) continue;
    for (const auto* dataset : state->getDatasets()) {
      if (dataset->Mountpoint == home) return {dataset, user};
    }
  }
  return {};
}

/// Fails if `home` is another user's, or where a dataset other than `moved` is mounted: a home
/// mounted there would hide it.
Result<> checkPlaceFor(const Model& model, std::string_view user, const std::string& home,
                       const zfs::Dataset* moved) {
  const auto owned = model.current->Users.find(std::string(user));
  const State* except = owned == model.current->Users.end() ? nullptr : owned->second;
  if (const auto [taken, owner] = findHome(*model.current, home, except); taken) {
    return Fail("%q is already associated to %q, which is for a different user name (%q) than %q",
                home, taken->Name, owner, user);
  }
  for (const auto& record : model.records) {
    if (record.get() == moved || record->IsSnapshot || !record->Mounted) continue;
    if (record->Mountpoint == home) return Fail("%q is where %s is mounted", home, record->Name);
  }
  return {};
}

/// Where homes already are, else any dataset named for them, else a new one beside the system.
Result<std::string> userDataParent(zfs::Transaction& transaction, const zfs::Zfs& z,
                                   const Model& model) {
  DatasetList homes = model.current->getUsersDatasets();
  if (homes.empty()) homes = model.allUsersDatasets;
  if (!homes.empty()) {
    const auto root = getUserDatasetRoot(homes.front()->Name);
    return std::string(root.substr(0, root.size() - 1));
  }
  for (const auto& dataset : z.Datasets()) {
    if (ToLower(dataset->Name).ends_with("/userdata")) return dataset->Name;
  }
  const std::string parent = std::string(poolOf(model.current->ID)) + "/USERDATA";
  VESK_TRY(
      Wrap(transaction.Create(parent, "/", "off"), "couldn't create user data embedder dataset: "));
  return parent;
}

/// A home that is not mounted is no home, so its caller fails: the same command again mounts it.
Result<> mountHome(Mounter& mounter, const std::string& dataset, const std::string& home) {
  return Wrap(mounter.Mount(dataset, home), "Couldn't mount %s: %v", home);
}

}  // namespace

Result<> Machines::CreateUserData(const Context& ctx, const std::string& user,
                                  const std::string& home) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to create");
  if (user.empty()) return Fail("Needs a valid user name, got nothing");
  if (home.empty()) return Fail("Needs a valid home path, got nothing");
  VESK_TRY(checkUserName(user));
  VESK_TRY(checkHome(home));

  logReuseCheck(ctx);
  const Machine& machine = *model_.current;
  const State* existing = machine.Users.contains(user) ? machine.Users.at(user) : nullptr;
  z_.RefreshMounted();
  VESK_TRY(checkPlaceFor(model_, user, home, existing ? &existing->root() : nullptr));
  if (existing) return moveHome(ctx, existing->root(), "", home);

  log::Infof(ctx, "Create user dataset for %q", home);
  std::string name;
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    name = VESK_TRY(userDataParent(transaction, z_, model_));
    name += "/" + user + "_" + z_.GenerateID(kIDLength);
    // Born tagged, the home is the user's from the start: a retry finds it and reuses it.
    return transaction.Create(
        name, home, "on",
        {{zfs::kBootfsDatasetsProp, machine.ID}, {zfs::kLastUsedProp, currentStamp()}});
  }));
  // Only now: a mounted dataset could not have been destroyed by an undo.
  const auto mounted = mountHome(*mounter_, name, home);
  VESK_TRY(Refresh(ctx));
  return mounted;
}

Result<> Machines::ChangeHomeOnUserData(const Context& ctx, const std::string& home,
                                        const std::string& new_home) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to modify");
  if (home.empty()) return Fail("can't use empty string for existing home directory");
  if (new_home.empty()) return Fail("can't use empty string for new home directory");
  VESK_TRY(checkHome(home));
  VESK_TRY(checkHome(new_home));

  log::Infof(ctx, "Reset user dataset path from %q to %q", home, new_home);
  logReuseCheck(ctx);
  z_.RefreshMounted();
  if (const zfs::Dataset* dataset = findHome(*model_.current, home).first) {
    VESK_TRY(checkPlaceFor(model_, userFromDatasetName(dataset->Name), new_home, dataset));
    return moveHome(ctx, *dataset, home, new_home);
  }
  // A move that ended early has set the new home already, and has the rest still to do.
  const zfs::Dataset* moved = findHome(*model_.current, new_home).first;
  if (!moved) return Fail("didn't find any existing dataset matching %q", home);
  return moveHome(ctx, *moved, home, new_home);
}

Result<> Machines::moveHome(const Context& ctx, const zfs::Dataset& dataset,
                            const std::string& old_home, const std::string& new_home) {
  log::Infof(ctx, "Reusing %q as matching user name or old mountpoint", dataset.Name);
  // The owner of the home's top directory, wherever it is mounted now.
  const std::string& top = dataset.Mountpoint == new_home ? new_home : old_home;
  struct stat old{};
  const bool owned_by_user = !old_home.empty() && stat(top.c_str(), &old) == 0 && old.st_uid != 0;

  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) {
    return Wrap(transaction.SetProperty(zfs::kMountpointProp, new_home, dataset.Name),
                "couldn't set new home %q to %q: ", new_home, dataset.Name);
  }));

  // ZFS has made the directory beneath the mount, and has made it root's.
  if (owned_by_user && mounter_->Unmount(new_home)) {
    if (chown(new_home.c_str(), old.st_uid, old.st_gid) != 0) {
      log::Warningf(ctx, "Couldn't restore permission on new home directory %s: %v", new_home,
                    SystemError(errno));
    }
  }
  // ZFS remounts only what was mounted, and an earlier attempt may have ended before the mount,
  // or before ZFS made the directory.
  z_.RefreshMounted();
  const auto mounted = dataset.Mounted ? Result<>() : mountHome(*mounter_, dataset.Name, new_home);
  if (mounted && !old_home.empty() && rmdir(old_home.c_str()) != 0) {
    log::Warningf(ctx, "couldn't cleanup %s directory: %v", old_home, SystemError(errno));
  }
  VESK_TRY(Refresh(ctx));
  return mounted;
}

}  // namespace vesk::machines
