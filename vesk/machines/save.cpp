/*
 * Takes snapshots of the current machine's state, or of one user's home, under a single name. Both
 * public methods lead to createSnapshot, which works out what to take, turns down a name that
 * others have used, clears what an unfinished save left, checks the free space and only then takes
 * the snapshots in a transaction. What to take is read from the model, so the model is refreshed
 * after the datasets change.
 */
#include <algorithm>
#include <map>
#include <set>

#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"
#include "vesk/machines/unfinished.h"

namespace vesk::machines {
namespace {

/// What the save takes: the machine's own state with its users, or with `user` that user's home.
Result<Save> saveOf(const Machine& machine, const std::string& user, const std::string& name) {
  if (user.empty()) return systemSave(machine);
  const auto home = machine.Users.find(user);
  if (home == machine.Users.end()) return Fail("user %q doesn't exist", user);

  // The name is all that links a user's snapshot to a system snapshot.
  if (std::ranges::any_of(machine.History,
                          [&](const auto& entry) { return snapshotPart(entry.first) == name; })) {
    return Fail("A snapshot %q already exists on system and can create an incoherent state", name);
  }
  return userSave(*home->second);
}

Result<> checkFreeSpace(const zfs::Zfs& z, const DatasetList& datasets, std::int64_t minimum) {
  // A set, so that each pool is asked once, however many datasets it holds.
  std::set<std::string> pools;
  for (const auto* dataset : datasets) pools.emplace(poolOf(dataset->Name));
  for (const auto& pool : pools) {
    // Both are percentages, and the minimum itself is too little: with a minimum of 20, a pool
    // with 20% free fails and one with 21% passes.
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

/// One request for each pool, the root's last, then the properties, the root's last: see
/// unfinished.h.
Result<> snapshotAll(zfs::Transaction& transaction, const std::string& name, const Save& save) {
  const auto pool = poolOf(save.root);
  std::map<std::string_view, std::vector<std::string>> others;
  std::vector<std::string> last;
  for (const auto* dataset : save.datasets) {
    // The root is held back here and appended after the loop, which puts it last in the last
    // request. For the root p/r with p/v and q/h, the requests are q/h, then p/v and p/r.
    if (dataset->Name == save.root) continue;
    const auto at = poolOf(dataset->Name);
    (at == pool ? last : others[at]).push_back(dataset->Name);
  }
  last.push_back(save.root);

  std::vector<std::vector<std::string>> requests;
  for (auto& [at, datasets] : others) requests.push_back(std::move(datasets));
  requests.push_back(std::move(last));
  return transaction.SnapshotTogether(name, requests, {{zfs::kSaveProp, std::string(save.kind)}});
}

}  // namespace

Result<std::string> Machines::CreateSystemSnapshot(const Context& ctx, std::string name) {
  return createSnapshot(ctx, std::move(name), "");
}

Result<std::string> Machines::CreateUserSnapshot(const Context& ctx, const std::string& user,
                                                 std::string name) {
  // To createSnapshot an empty user means the whole system, so without this check a missing name
  // would save far more than was asked for.
  if (user.empty()) return Fail("Needs a valid user name, got nothing");
  return createSnapshot(ctx, std::move(name), user);
}

Result<std::string> Machines::createSnapshot(const Context& ctx, std::string name,
                                             const std::string& user) {
  if (!CurrentIsVesk()) return Fail("Current machine isn't Vesk, nothing to create");
  if (name.empty()) name = std::string(kAutomaticPrefix) + z_.GenerateID(kIDLength);

  Save save = VESK_TRY(saveOf(*model_.current, user, name));
  // Comes before the clearing, so that a name which is refused costs no snapshots.
  if (const auto others = madeByOthers(z_, save, name); !others.empty()) {
    return Fail("the name %q is taken by %s, which Vesk did not make", name, Join(others, ", "));
  }
  if (const auto left = unfinishedSave(z_, save, name); !left.empty()) {
    const auto cleared = destroySnapshots(ctx, z_, left);
    // Before the error is passed on, so that the model is brought up to date after a failure as
    // well.
    cleared ? refresh(ctx) : recover(ctx);
    VESK_TRY(Wrap(cleared, "couldn't clear what an unfinished save of %s left: %v", name));
    // The old list points at datasets of the model as it was before the refresh, so it is built
    // anew.
    save = VESK_TRY(saveOf(*model_.current, user, name));
  }

  // Checked after the clearing, so that space which it has freed can count.
  VESK_TRY(checkFreeSpace(z_, save.datasets, conf_.General.MinFreePoolSpace));
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    return snapshotAll(transaction, name, save);
  }));
  refresh(ctx);
  // A caller who gave no name learns the generated one from this.
  return name;
}

}  // namespace vesk::machines
