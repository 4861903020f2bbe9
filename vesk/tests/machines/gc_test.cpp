/*
 * Drives GC against simulated pools and checks which states, clones and homes it destroys and
 * which it leaves. A test builds a situation through the model or by editing the simulator beneath
 * it, moves the clock on, collects, and compares the history, the dataset list or a whole dump
 * with what it noted before. An edit made through sim reaches the model only by a new scan, so the
 * order of edits, refreshes and boots matters. Where GC has to fail, it is called directly, since
 * must would throw.
 */
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class Collect : public RunningSystem {
 protected:
  // A hundred days is far past the buckets of the first test, so age protects nothing there and
  // only the other rules count.
  void collectLater(bool all = false) {
    wait(100 * kDay);
    must(machines->GC(ctx, all));
  }

  // Needs a current machine, and at() throws if that machine has no states for alice.
  Names alicesStates() const { return keysOf(model().current->AllUsersStates.at("alice")); }

  // The tag names a root that does not exist on a pool that does, which is what makes the home a
  // stray.
  void addStrayHome(const std::string& name) {
    sim.create(name, {{zfs::kBootfsDatasetsProp, "rpool/ROOT/gone"}, {"mountpoint", "/stray"}});
  }
};

TEST_F(Collect, ThinsEachBucketAndKeepsTheLastOnes) {
  configure(
      "history: {gcstartafter: 1, keeplast: 2,"
      "  gcrules: [{name: days, buckets: 2, bucketlength: 1, samplesperbucket: 1}]}");
  must(machines->Reload(ctx));
  // Counted from ten in the morning, this ends one second before midnight, so the first two states
  // fall on different days though only a second apart.
  wait(14 * kHour - 1);
  // The number is the pause after that save. States 3, 4 and 5 land at 00:00, 09:00 and 20:00 of
  // one day, and 6 to 8 in the first seconds of the next.
  const std::pair<const char*, std::int64_t> states[] = {
      {"autovesk_1_too_old", 1},       {"autovesk_2_midnight", kDay},
      {"autovesk_3_early", 9 * kHour}, {"autovesk_4_middle", 11 * kHour},
      {"autovesk_5_late", 4 * kHour},  {"autovesk_6_yesterday", 1},
      {"autovesk_7_yesterday", 1},     {"autovesk_8_yesterday", kDay}};
  for (const auto& [name, pause] : states) {
    must(machines->CreateSystemSnapshot(ctx, name));
    wait(pause);
  }
  const auto survivors = [&] {
    std::string numbers;
    // Takes the one character after the nine of the prefix, so an id must contain the prefix and
    // its number must be a single digit.
    for (const auto& id : history()) numbers += id[id.find("autovesk_") + 9];
    return numbers;
  };

  // States 6 to 8 are one day old, too young to collect. Of 3, 4 and 5, two days old, the single
  // sample is 4. State 2 is alone in the second bucket, and state 1, at four days, is past both.
  must(machines->GC(ctx, false));
  EXPECT_EQ(survivors(), "24678");
  collectLater();
  EXPECT_EQ(survivors(), "78");
  EXPECT_THAT(alicesStates(),
              ElementsAre(alice, alice + "@autovesk_7_yesterday", alice + "@autovesk_8_yesterday"));
}

TEST_F(Collect, KeepsStatesNamedByHandUnlessAskedForAll) {
  save("autovesk_1");
  save("mine");
  must(machines->CreateUserSnapshot(ctx, "alice", "hers"));
  collectLater();
  EXPECT_THAT(history(), ElementsAre(kA + "@mine"));
  EXPECT_THAT(alicesStates(), ElementsAre(alice, alice + "@hers", alice + "@mine"));

  collectLater(true);
  EXPECT_THAT(history(), IsEmpty());
  EXPECT_THAT(alicesStates(), ElementsAre(alice));
}

TEST_F(Collect, KeepsANamedStateOfAUserWhoIsGone) {
  save("autovesk_1");
  must(machines->CreateUserSnapshot(ctx, "alice", "hers"));
  // Alice's home now belongs to no machine, yet the snapshot named by hand still protects it. Only
  // a full collection takes the home itself.
  must(machines->DissociateUser(ctx, "alice", false));
  collectLater();
  EXPECT_THAT(history(), IsEmpty());
  EXPECT_TRUE(sim.exists(alice + "@hers"));
  collectLater(true);
  EXPECT_FALSE(sim.exists(alice));
}

TEST_F(Collect, KeepsABootedCloneThatIsNotYetCommitted) {
  save("autovesk_1");
  powerOn(kA + "@autovesk_1", kRevert, "os_b");
  // Without a Commit, the running system is still only a clone of a saved state, and even a full
  // collection must leave it alone.
  must(machines->EnsureBoot(ctx));
  const std::string before = sim.dump();
  collectLater(true);
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Collect, TakesAnAbandonedCloneThenItsOriginThenItsHome) {
  const Names datasets = sim.list();
  save("autovesk_1");
  boot(kA + "@autovesk_1", kRevert, "os_b");
  // Leaves os_b unused and uncommitted. ZFS refuses to destroy a snapshot that has a clone, so
  // os_b must go before the state it came from, within the same GC.
  boot(kA);
  collectLater();
  EXPECT_EQ(sim.list(), datasets);
}

TEST_F(Collect, KeepsWhatOthersStandOn) {
  save("autovesk_1");
  boot(kA + "@autovesk_1", kRevert, "os_b");
  // This plain snapshot keeps the clone, and the clone in turn keeps autovesk_1, its origin.
  sim.snapshot(kB + "/var/log@by_hand");
  boot(kA);
  save("autovesk_2");
  sim.clone(kA + "/var@autovesk_2", "rpool/USERDATA/in_no_list", {{"canmount", "off"}});
  const std::string foreign = install("os_c");
  // With this property at "no", the state saved on os_c is not GC's to take.
  sim.set(foreign, zfs::kBootfsProp, "no");
  sim.save_state(foreign, "autovesk_3");
  boot(kA);

  const std::string before = sim.dump();
  collectLater(true);
  EXPECT_EQ(sim.dump(), before);
  EXPECT_EQ(requester.received, "");
}

TEST_F(Collect, GoesOnPastAStateThatWillNotGoAndTriesItAgainNextTime) {
  save("autovesk_1");
  save("autovesk_2");
  sim.hold(kA + "@autovesk_2");
  wait(100 * kDay);
  // The error names what stayed, but autovesk_1 is gone all the same: one failure does not end the
  // run.
  EXPECT_EQ(outcome(machines->GC(ctx, false)),
            "couldn't destroy all it chose: " + kA + "@autovesk_2 stayed");
  EXPECT_THAT(history(), ElementsAre(kA + "@autovesk_2"));
  EXPECT_THAT(alicesStates(), ElementsAre(alice, alice + "@autovesk_2"));
  EXPECT_THAT(requester.received,
              HasSubstr("Couldn't fully destroy state " + kA + "@autovesk_2: "));

  sim.hold(kA + "@autovesk_2", false);
  collectLater();
  EXPECT_THAT(history(), IsEmpty());
}

TEST_F(Collect, StopsWhenItCannotRescan) {
  save("autovesk_1");
  wait(100 * kDay);
  // The error comes between two stages: the system state has already left the history, while
  // alice's snapshot from the same save still exists.
  sim.fail({.kind = zfs_sim::Request::kList, .name = "rpool/ROOT"});
  EXPECT_THAT(outcome(machines->GC(ctx, false)), HasSubstr("Couldn't refresh machine list: "));
  EXPECT_THAT(history(), IsEmpty());
  EXPECT_TRUE(sim.exists(alice + "@autovesk_1"));
}

TEST_F(Collect, DoesNotTakeAMachineThatItCannotSeeForOneThatIsGone) {
  // With a home on a pool of its own, a scan can see the home and miss its machine.
  sim.create("tank/USERDATA/bob_x", {{zfs::kBootfsDatasetsProp, kA}, {"mountpoint", "/home/bob"}});
  const std::string before = sim.dump();
  // Refresh succeeds all the same and yields a model with no machines, so bob's tag points to a
  // root that the model does not know.
  sim.fail({.name = "rpool", .and_later = true});
  must(machines->Refresh(ctx));
  ASSERT_THAT(model().all, IsEmpty());

  collectLater(true);
  EXPECT_THAT(requester.received, HasSubstr("is on a pool that isn't imported"));
  sim.clear_fault();
  must(machines->Refresh(ctx));
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Collect, KeepsTheHomesOfASystemThatItNoLongerRecognises) {
  must(machines->CreateUserSnapshot(ctx, "alice", "hers"));
  sim.create(alice + "/child");
  const Names datasets = sim.list();

  // As when the running root has been renamed.
  sim.set(alice, zfs::kBootfsDatasetsProp, "rpool/ROOT/old_name");
  must(machines->Refresh(ctx));
  collectLater();
  ASSERT_EQ(sim.list(), datasets);

  sim.set(alice, zfs::kBootfsDatasetsProp, kA);
  // Rules out the mount as what keeps the home. Its tag is right again and the root exists, but a
  // legacy mountpoint stops the scan from seeing a machine there.
  sim.unmount(alice);
  sim.set(kA, "mountpoint", "legacy");
  must(machines->Refresh(ctx));
  ASSERT_THAT(model().all, IsEmpty());
  collectLater();
  EXPECT_EQ(sim.list(), datasets);
}

TEST_F(Collect, DestroysOnlyTheStrayHomesThatWereOursAndThatNothingNeeds) {
  sim.create("rpool/USERDATA/never_tagged", {{"mountpoint", "/stray"}});
  addStrayHome("rpool/USERDATA/cloned_x");
  sim.save_state("rpool/USERDATA/cloned_x", "s");
  sim.clone("rpool/USERDATA/cloned_x@s", "rpool/backup");
  addStrayHome("rpool/USERDATA/held_x");
  sim.save_state("rpool/USERDATA/held_x", "s");
  sim.hold("rpool/USERDATA/held_x@s");
  addStrayHome("rpool/USERDATA/snapped_x");
  sim.save_state("rpool/USERDATA/snapped_x", "s");
  // Unlike the states made by save_state, this snapshot blocks the removal of its home.
  sim.snapshot("rpool/USERDATA/snapped_x@mine");
  const Names kept = sim.list();

  addStrayHome("rpool/USERDATA/stray_x");
  sim.create("rpool/USERDATA/stray_x/child");
  sim.save_state("rpool/USERDATA/stray_x", "s");
  must(machines->Refresh({}));
  wait(100 * kDay);
  // Only the held home counts as a failure. The cloned and the snapped ones are refused with a
  // message and are not in the error.
  EXPECT_EQ(outcome(machines->GC(ctx, false)),
            "couldn't destroy all it chose: rpool/USERDATA/held_x@s, rpool/USERDATA/held_x stayed");
  EXPECT_EQ(sim.list(), kept);
  EXPECT_THAT(requester.received,
              HasSubstr("Won’t remove rpool/USERDATA/cloned_x: rpool/backup is a dependency"));
  EXPECT_THAT(requester.received,
              HasSubstr("Won’t remove rpool/USERDATA/snapped_x: rpool/USERDATA/snapped_x@mine is "
                        "a dependency"));
  EXPECT_THAT(requester.received,
              HasSubstr("Couldn't destroy user dataset rpool/USERDATA/held_x@s"));
}

}  // namespace
}  // namespace vesk::machines
