#include "vesk/log/log.h"
#include "vesk/machines/cmdline.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// The early boot has cloned the snapshot's root and nothing else. Its suffix names the rest.
Result<> createClones(zfs::Transaction& transaction, const State& snapshot, const std::string& id) {
  const auto underscore = id.rfind('_');
  if (underscore == std::string::npos || id.ends_with('_')) {
    return Fail(
        "Mounted clone bootFS dataset created by initramfs doesn't have a valid _suffix (at least "
        ".*_<onechar>): %q",
        id);
  }
  for (const auto& [root, group] : snapshot.Datasets) {
    log::Infof(transaction.Context(), "cloning %q and children", root);
    VESK_TRY(Wrap(transaction.Clone(root, id.substr(underscore + 1), zfs::SkipExisting::kYes,
                                    zfs::Recursive::kYes),
                  "Couldn't create new subdatasets from %q. Assuming it has already been created "
                  "successfully: %v",
                  root));
  }
  return {};
}

/// Gives each user the home of the snapshot's time, as a clone that is tagged for the booted
/// state from the start. A user who has one from an earlier attempt keeps it, and its children are
/// completed; a user whose home the snapshot lacks keeps the home of today.
Result<> revertUserData(zfs::Transaction& transaction, const State& snapshot, const State& booted,
                        const std::string& suffix) {
  log::Infof(transaction.Context(), "Reverting user data");
  const zfs::UserProperties tag = {{zfs::kBootfsDatasetsProp, booted.ID}};
  for (const auto& [user, home] : snapshot.Users) {
    auto skip = zfs::SkipExisting::kNo;
    std::string clone_suffix = suffix;
    if (const auto reverted = booted.Users.find(user); reverted != booted.Users.end()) {
      const std::string& clone = reverted->second->ID;
      if (reverted->second->root().Origin != home->ID) continue;
      skip = zfs::SkipExisting::kYes;
      clone_suffix = clone.substr(clone.rfind('_') + 1);
    }
    VESK_TRY(Wrap(transaction.Clone(home->ID, clone_suffix, skip, zfs::Recursive::kYes, tag),
                  "couldn't create new user datasets from %q: %v", snapshot.ID));
  }
  return {};
}

Result<> completeClone(zfs::Transaction& transaction, const zfs::Zfs& z, const Model& model) {
  const auto [root, revert] = bootParametersFromCmdline(model.cmdline);
  const State& clone = *model.booted;
  log::Infof(transaction.Context(), "Booting on snapshot: %q cloned to %q\n", root, clone.ID);

  const auto snapshot = model.current->History.find(root);
  if (snapshot == model.current->History.end()) {
    return Fail("booted snapshot %q isn't in the history of %q", root, model.current->ID);
  }
  VESK_TRY(createClones(transaction, snapshot->second, clone.ID));
  if (!revert) return {};
  return revertUserData(transaction, snapshot->second, clone, z.GenerateID(kIDLength));
}

/// True if it switched any. A dataset that is "off" stays so.
Result<bool> switchDatasetsCanMount(zfs::Transaction& transaction, const DatasetList& datasets,
                                    std::string_view from, const std::string& to) {
  bool changed = false;
  for (const auto* dataset : datasets) {
    if (dataset->IsSnapshot || dataset->CanMount != from) continue;
    log::Infof(transaction.Context(), "Switch dataset %q to mount %q", dataset->Name, to);
    VESK_TRY(Wrap(transaction.SetProperty(zfs::kCanMountProp, to, dataset->Name),
                  "couldn't switch %q canmount property to %q: ", dataset->Name, to));
    changed = true;
  }
  return changed;
}

Result<bool> mountOnlyBootedState(zfs::Transaction& transaction, const Model& model) {
  DatasetList wanted = model.booted->getDatasets();
  append(wanted, model.bootedUsersDatasets());
  DatasetList known = model.allSystemDatasets;
  append(known, model.allUsersDatasets);

  const bool switched_off = VESK_TRY(
      switchDatasetsCanMount(transaction, diffDatasets(std::move(known), wanted), "on", "noauto"));
  const bool switched_on = VESK_TRY(switchDatasetsCanMount(transaction, wanted, "noauto", "on"));
  return switched_off || switched_on;
}

}  // namespace

Result<bool> Machines::EnsureBoot(const Context& ctx) {
  if (!CurrentIsVesk()) {
    log::Infof(ctx, "Current machine isn't Vesk, nothing to do on boot");
    return false;
  }
  const std::string root = bootParametersFromCmdline(cmdline_).root;
  log::Infof(ctx, "Ensure boot on %q", root);

  bool changed = false;
  Result<> refreshed;
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    if (hasBootedOnSnapshot(cmdline_) && model_.booted != model_.current) {
      VESK_TRY(completeClone(transaction, z_, model_));
      refreshed = Refresh(ctx);
      if (!refreshed) return {};  // The clones are sound, and the next attempt will find them.
      if (!model_.booted) return Fail("the clone of %q is no longer mounted", root);
    }
    changed = VESK_TRY(mountOnlyBootedState(transaction, model_));
    return {};
  }));
  if (changed) refreshed = Refresh(ctx);
  VESK_TRY(refreshed);
  return changed;
}

}  // namespace vesk::machines
