#include <algorithm>
#include <set>

#include "vesk/i18n/messages.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"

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

  const DatasetList datasets = VESK_TRY(user.empty() ? model_.current->getDatasetsWithUsers()
                                                     : datasetsOfUser(*model_.current, user, name));
  VESK_TRY(checkFreeSpace(z_, datasets, conf_.General.MinFreePoolSpace));
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    for (const auto* dataset : datasets) {
      VESK_TRY(transaction.Snapshot(name, dataset->Name, zfs::Recursive::kNo));
    }
    return {};
  }));
  refresh(ctx);
  return name;
}

}  // namespace vesk::machines
