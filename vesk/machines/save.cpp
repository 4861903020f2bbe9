#include <algorithm>
#include <set>

#include "vesk/i18n/messages.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"
#include "vesk/machines/unfinished.h"

namespace vesk::machines {
namespace {

Result<DatasetList> datasetsOfUser(const Machine& machine, const std::string& user,
                                   const std::string& name) {
  const auto home = machine.Users.find(user);
  if (home == machine.Users.end()) return Fail("user %q doesn't exist", user);

  // The name is all that links a user's snapshot to a system snapshot.
  if (std::ranges::any_of(machine.History,
                          [&](const auto& entry) { return snapshotPart(entry.first) == name; })) {
    return Fail("A snapshot %q already exists on system and can create an incoherent state", name);
  }
  return home->second->getDatasets();
}

Result<> checkFreeSpace(const zfs::Zfs& z, const DatasetList& datasets, std::int64_t minimum) {
  std::set<std::string> pools;
  for (const auto* dataset : datasets) pools.emplace(poolOf(dataset->Name));
  for (const auto& pool : pools) {
    if (const int free = VESK_TRY(z.GetPoolFreeSpace(pool)); free <= minimum) {
      return Fail(
          "Minimum free space to take a snapshot and preserve ZFS performance is %d%%.\n"
          "Free space on pool %q is %d%%.\n"
          "Please remove some states manually to free up space.",
          minimum, pool, free);
    }
  }
  return {};
}

/// A user's snapshots go one by one. A system's go in the order that unfinished.h describes, so
/// that a cut leaves no state, only what a retry or a removal of that name clears.
Result<> snapshotAll(zfs::Transaction& transaction, const std::string& name,
                     const DatasetList& datasets, const std::string& root) {
  std::vector<std::string> together;
  for (const auto* dataset : datasets) {
    if (root.empty() || poolOf(dataset->Name) != poolOf(root)) {
      VESK_TRY(transaction.Snapshot(name, dataset->Name, zfs::Recursive::kNo));
    } else if (dataset->Name != root) {
      together.push_back(dataset->Name);
    }
  }
  if (root.empty()) return {};
  together.push_back(root);
  return transaction.SnapshotTogether(name, together);
}

}  // namespace

Result<std::string> Machines::CreateSystemSnapshot(const Context& ctx, std::string name) {
  return createSnapshot(ctx, std::move(name), "");
}

Result<std::string> Machines::CreateUserSnapshot(const Context& ctx, const std::string& user,
                                                 std::string name) {
  if (user.empty()) return Fail("Needs a valid user name, got nothing");
  return createSnapshot(ctx, std::move(name), user);
}

Result<std::string> Machines::createSnapshot(const Context& ctx, std::string name,
                                             const std::string& user) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to create");
  if (name.empty()) name = std::string(kAutomaticPrefix) + z_.GenerateID(kIDLength);

  const auto left = user.empty() ? unfinishedSave(z_, *model_.current, name) : Names();
  if (!left.empty()) {
    const auto cleared = destroySnapshots(ctx, z_, left);
    cleared ? refresh(ctx) : recover(ctx);
    VESK_TRY(Wrap(cleared, "couldn't clear what an unfinished save of %s left: %v", name));
  }

  const DatasetList datasets = VESK_TRY(user.empty() ? model_.current->getDatasetsWithUsers()
                                                     : datasetsOfUser(*model_.current, user, name));
  const std::string root = user.empty() ? model_.current->ID : "";
  VESK_TRY(checkFreeSpace(z_, datasets, conf_.General.MinFreePoolSpace));
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    return snapshotAll(transaction, name, datasets, root);
  }));
  refresh(ctx);
  return name;
}

}  // namespace vesk::machines
