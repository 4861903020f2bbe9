/*
 * Runs the boot-time operations of Machines on simulated ZFS pools. EnsureBoot decides what
 * mounts, cloning first if a snapshot is booted; Commit then makes that state the current one by
 * promoting clones and updating the tags on homes. Both return whether they changed anything, so a
 * repeated call must give false. Tests change the simulator directly, and Refresh brings the model
 * back in line with it. The last tests cover failed scans, reloads and the debug output.
 */
#include <map>

#include "vesk/machines/names.h"
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;
using zfs_sim::Request;

class Boot : public RunningSystem {
 protected:
  // Lists the filesystems whose canmount is "on". Snapshots are dropped by their "@" before the
  // property is asked for.
  Names mountedAtBoot() const {
    Names names = sim.list();
    std::erase_if(names, [&](const std::string& name) {
      return name.contains('@') || sim.get(name, "canmount").value != "on";
    });
    return names;
  }
};

TEST_F(Boot, MountsOnlyTheBootedStateAndWhatPersists) {
  install("os_b");
  // Bob is tagged for the other system alone, so booting kA must leave his home unmounted.
  // rpool/srv belongs to no system and stays mounted.
  sim.create("rpool/USERDATA/bob_x", {{zfs::kBootfsDatasetsProp, kB}, {"mountpoint", "/home/bob"}});
  sim.create("rpool/srv");
  // "off" is a choice that EnsureBoot respects, whereas "noauto" on a home of the booted state is
  // turned back to "on".
  sim.set(kA + "/var", "canmount", "off");
  sim.set(alice, "canmount", "noauto");
  powerOn(kA);

  EXPECT_TRUE(must(machines->EnsureBoot(ctx)));
  EXPECT_THAT(mountedAtBoot(),
              ElementsAre("bpool/BOOT/os_a", kA, kA + "/var/log", alice, "rpool/srv"));
  EXPECT_EQ(sim.get(kA + "/var", "canmount").value, "off");
  EXPECT_FALSE(must(machines->EnsureBoot(ctx)));
}

TEST_F(Boot, FromASnapshotKeepsTheHomesAsTheyAre) {
  save("s1");
  powerOn(kA + "@s1", "", "os_b");
  EXPECT_TRUE(must(machines->EnsureBoot(ctx)));
  EXPECT_THAT(mountedAtBoot(),
              ElementsAre("bpool/BOOT/os_b", kB, kB + "/var", kB + "/var/log", alice));
  EXPECT_FALSE(must(machines->EnsureBoot(ctx)));

  EXPECT_TRUE(must(machines->Commit(ctx)));
  EXPECT_EQ(model().current->ID, kB);
  // Promoting the clone moved s1 from os_a to os_b, so the snapshot is now listed under kB and
  // os_a has become the clone.
  EXPECT_THAT(history(), ElementsAre(kA, kB + "@s1"));
  // The home was not reverted, so both systems share it and it carries both tags.
  EXPECT_EQ(tags(alice), kA + "," + kB);
  EXPECT_EQ(sim.get(kB, zfs::kLastBootedKernelProp).value, "vmlinuz-6.1");
  EXPECT_EQ(sim.get("bpool/BOOT/os_a", "origin").value, "bpool/BOOT/os_b@s1");
  EXPECT_FALSE(must(machines->Commit(ctx)));
}

TEST_F(Boot, RevertsAllHomesOnceAndUnderOneSuffix) {
  // The name has an underscore of its own, so the suffix must be taken after the last one.
  addUser("mary_ann");
  save("s1");
  powerOn(kA + "@s1", kRevert, "os_b");
  must(machines->EnsureBoot(ctx));
  const Names datasets = sim.list();
  // The clones have generated suffixes, so a second run has to find the existing ones and not make
  // more.
  EXPECT_FALSE(must(machines->EnsureBoot(ctx)));
  EXPECT_EQ(sim.list(), datasets);

  const std::string clone = model().booted->Users.at("alice")->ID;
  // If the clone is alice_ab12cd, this gives mary_ann_ab12cd.
  const std::string marys = "rpool/USERDATA/mary_ann" + clone.substr(clone.rfind('_'));
  EXPECT_THAT(clone, MatchesRegex("rpool/USERDATA/alice_[a-z0-9]{6}"));
  EXPECT_THAT(mountedAtBoot(),
              ElementsAre("bpool/BOOT/os_b", kB, kB + "/var", kB + "/var/log", clone, marys));

  must(machines->Commit(ctx));
  // With reverted homes the tags part ways: the clone belongs to the new state and the old home to
  // the old one.
  EXPECT_EQ(tags(clone), kB);
  EXPECT_EQ(tags(alice), kA);
  EXPECT_EQ(sim.get(alice, "origin").value, clone + "@s1");
}

TEST_F(Boot, RevertsNoHomeThatTheSnapshotLacks) {
  save("s1");
  // Created after s1, so there is nothing to revert to. Bob's real home is mounted and ends up
  // shared by both states.
  const std::string bob = addUser("bob");
  powerOn(kA + "@s1", kRevert, "os_b");
  must(machines->EnsureBoot(ctx));
  const std::string clone = model().booted->Users.at("alice")->ID;
  EXPECT_THAT(mountedAtBoot(),
              ElementsAre("bpool/BOOT/os_b", kB, kB + "/var", kB + "/var/log", clone, bob));

  must(machines->Commit(ctx));
  EXPECT_EQ(tags(bob), kA + "," + kB);
  EXPECT_EQ(tags(alice), kA);
}

TEST_F(Boot, CommitLeavesATagThatOnlyLooksLikeItsOwn) {
  // Ends with the whole of kA, so a search for kA as a substring would match it. Tags must be
  // compared as complete items of the comma-separated list.
  const std::string other = "x" + kA;
  sim.create(other, {{"mountpoint", "/"}});
  sim.create("rpool/USERDATA/bob_x",
             {{zfs::kBootfsDatasetsProp, other + ",gone"}, {"mountpoint", "/b"}});
  powerOn(kA);
  must(machines->Commit(ctx));
  EXPECT_EQ(tags("rpool/USERDATA/bob_x"), other + ",gone");
}

TEST_F(Boot, DoesNotTakeACopyOfAHomeForTheHome) {
  for (const char* name : {"tank", "tank/USERDATA"}) sim.create(name, {{"canmount", "off"}});
  const std::string backup = "tank/USERDATA/alice_backup";
  sim.create(backup, {{"mountpoint", "/home/alice"}, {"canmount", "noauto"}});
  // The backup has the same tag and time as the real home, but as received properties, not local
  // ones. The stale copy below has a local tag and loses by its older time.
  sim.receive(backup, zfs::kBootfsDatasetsProp, kA);
  sim.receive(backup, zfs::kLastUsedProp, sim.get(alice, zfs::kLastUsedProp).value);
  sim.create(
      "tank/USERDATA/alice_stale",
      {{"mountpoint", "/home/alice"}, {zfs::kBootfsDatasetsProp, kA}, {zfs::kLastUsedProp, "1"}});
  powerOn(kA);
  must(machines->EnsureBoot(ctx));
  must(machines->Commit(ctx));
  EXPECT_EQ(tags(alice), kA);
  EXPECT_THAT(mountedAtBoot(),
              ElementsAre("bpool/BOOT/os_a", kA, kA + "/var", kA + "/var/log", alice));
}

TEST_F(Boot, RefusesACloneThatItCannotComplete) {
  save("s1");
  // "plain" has no underscore and "os_" has nothing after it. Both must be refused before anything
  // is changed.
  for (const char* clone : {"plain", "os_"}) {
    powerOn(kA + "@s1", "", clone);
    const std::string before = sim.dump();
    EXPECT_THAT(outcome(machines->EnsureBoot(ctx)), HasSubstr("doesn't have a valid _suffix"));
    EXPECT_EQ(sim.dump(), before);
  }
  EXPECT_EQ(outcome(must(Machines::New({}, "root=ZFS=" + kA + "@typo")).EnsureBoot(ctx)),
            R"(booted snapshot "rpool/ROOT/os_a@typo" isn't in the history of "rpool/ROOT/os_a")");
}

TEST_F(Boot, PreparationAndCommitAreAllOrNothing) {
  // An undo gives canmount its old value back, but cannot make it a default again.
  for (const auto& name : mountedAtBoot()) sim.set(name, "canmount", "on");
  // The properties were set behind the model's back, so it is read again before the snapshot.
  must(machines->Refresh(ctx));
  save("s1");
  powerOn(kA + "@s1", kRevert, "os_b");
  expectAllOrNothing(Request::kSet, [&](const Context& c) { return machines->EnsureBoot(c); });
  expectAllOrNothing(Request::kPromote, [&](const Context& c) { return machines->Commit(c); });
}

TEST_F(Boot, ListsEachStateWholeWhileACommitHasPromotedSomeDatasetsAndNotOthers) {
  // The extra children give every part of a state at least two datasets, so a promotion can leave
  // it half moved.
  sim.create("bpool/BOOT/os_a/grub");
  sim.create(alice + "/docs");
  must(machines->Refresh(ctx));
  save("s0");
  // The clone comes from s1, but promoting it moves the older s0 as well.
  save("s1");
  powerOn(kA + "@s1", kRevert, "os_b");
  must(machines->EnsureBoot(ctx));
  const std::string clone = model().booted->Users.at("alice")->ID;
  // Reads the model anew on each call. User states are keyed by the snapshot name alone, because a
  // promotion changes the dataset before the "@".
  const auto sizes = [&] {
    std::map<std::string, std::size_t> sizes;
    for (const auto& [id, state] : model().current->History) sizes[id] = state.getDatasets().size();
    for (const auto& [key, state] : model().current->AllUsersStates.at("alice")) {
      if (state->isSnapshot()) sizes[std::string(snapshotPart(key))] = state->getDatasets().size();
    }
    return sizes;
  };
  // Five are the boot dataset, its grub child, the root, var and var/log. Two are the home and its
  // docs.
  const std::map<std::string, std::size_t> whole = {
      {kA, 5}, {kB + "@s0", 5}, {kB + "@s1", 5}, {"s0", 2}, {"s1", 2}};

  // As a commit that was cut short leaves them: each promotion moves the snapshots of one dataset.
  for (const auto& name : {kB, std::string("bpool/BOOT/os_b"), clone}) sim.promote(name);
  const Names datasets = sim.list();
  must(machines->Refresh(ctx));
  EXPECT_EQ(sizes(), whole);
  // Collecting garbage in this halfway state must not destroy anything.
  must(machines->GC(ctx, false));
  EXPECT_EQ(sim.list(), datasets);

  must(machines->Commit(ctx));
  EXPECT_EQ(sizes(), whole);
  // An empty origin means that no dataset of the booted state is still a clone.
  for (const auto* dataset : model().booted->getDatasets()) EXPECT_EQ(dataset->Origin, "");
}

TEST_F(Boot, StampsTheCurrentStateAndItsHomes) {
  for (const auto& name : {kA, alice}) sim.set(name, zfs::kLastUsedProp, "1");
  powerOn(kA);
  const Time before = TimeAdapter().Now();
  must(machines->UpdateLastUsed(ctx));
  EXPECT_GE(model().current->LastUsed(), before);
  EXPECT_GE(model().current->Users.at("alice")->LastUsed(), before);
}

TEST_F(Boot, DoesNothingToAMachineThatIsNotOurs) {
  // With this value the booted system no longer counts as a Vesk one, although os_b beside it
  // does. The boot steps then succeed without doing anything, while explicit requests are refused.
  sim.set(kA, zfs::kBootfsProp, "no");
  install("os_b");
  powerOn(kA);
  const std::string before = sim.dump();
  EXPECT_FALSE(must(machines->EnsureBoot(ctx)));
  EXPECT_FALSE(must(machines->Commit(ctx)));
  must(machines->UpdateLastUsed(ctx));
  for (const auto& refusal : {outcome(machines->CreateSystemSnapshot(ctx, "")),
                              outcome(machines->CreateUserData(ctx, "bob", "/home/bob")),
                              outcome(machines->ChangeHomeOnUserData(ctx, "/home/alice", "/x")),
                              outcome(machines->DissociateUser(ctx, "alice", true))}) {
    EXPECT_THAT(refusal, StartsWith("Current machine isn't Vesk, nothing to "));
  }
  EXPECT_EQ(sim.dump(), before);
}

using Start = RunningSystem;

TEST_F(Start, SaysWhichStepFailedAndKeepsWhatItHad) {
  const std::string dump = machines->MarshalJSON();
  // Every listing from here on fails, until clear_fault.
  sim.fail({.kind = Request::kList, .and_later = true});
  EXPECT_THAT(outcome(Machines::New({}, "")), StartsWith("couldn't scan zfs filesystem: "));
  EXPECT_FALSE(machines->Refresh(ctx));
  // A failed scan must leave the former model whole, not partly replaced.
  EXPECT_EQ(machines->MarshalJSON(), dump);
  sim.clear_fault();

  configure("general: {minfreepoolspace: 95}");
  must(machines->Reload(ctx));
  configure("general: [");
  EXPECT_THAT(outcome(machines->Reload(ctx)), StartsWith("couldn't load vesk configuration: "));
  // The broken file was refused, so the limit of 95 from the reload before it still applies.
  EXPECT_THAT(outcome(machines->CreateSystemSnapshot(ctx, "")), HasSubstr("performance is 95%"));
  configure("");
}

TEST_F(Start, ShowsTheLayoutOnlyWhenDebugging) {
  Requester debugging("debug");
  must(machines->Refresh(debugging.ctx));
  must(machines->Refresh(ctx));
  // The layout goes to the requester that asked for debug output. The other refreshed the same
  // machine and received nothing.
  EXPECT_THAT(debugging.received, HasSubstr("scanning layout:\n" + machines->MarshalJSON()));
  EXPECT_EQ(requester.received, "");
}

}  // namespace
}  // namespace vesk::machines
