/*
 * Removes states from a simulated installation and checks what goes, what stays and what the
 * caller has to confirm. force() goes ahead without asking, while question() returns the text of
 * the request and checks that the pools haven't changed. Several tests save a snapshot, boot from
 * it to get the clone os_b, and boot os_a again, because a state can't be removed while the system
 * runs on it. RemoveClone repeats that sequence so that a removal can be cut short at one request
 * after another.
 */
#include <functional>

#include "vesk/base/format.h"
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

class Remove : public RunningSystem {
 protected:
  std::string force(const std::string& id, const std::string& user = "") {
    return outcome(machines->RemoveState(ctx, id, user, true, false));
  }

  /// What the user is asked to confirm.
  std::string question(const std::string& id, const std::string& user = "") {
    const std::string before = sim.dump();
    const auto result = machines->RemoveState(ctx, id, user, false, false);
    EXPECT_EQ(sim.dump(), before);
    const auto* asked = result ? nullptr : result.error().As<ErrStateRemovalNeedsConfirmation>();
    return asked ? asked->s : "no question: " + outcome(result);
  }

  std::string dateOf(const std::string& id, const std::string& user = "") const {
    return dateText(must(model().IDToState({}, id, user))->LastUsed());
  }
};

TEST_F(Remove, ASnapshotGoesWithoutQuestionAndLeavesItsUsersSnapshots) {
  Names datasets = sim.list();
  // The one addition that may remain: without its system state, the user's snapshot lives on.
  datasets.push_back(alice + "@s1");
  save("s1");
  must(machines->RemoveState(ctx, "s1", "", false, false));
  EXPECT_EQ(sim.list(), datasets);
  EXPECT_EQ(force("s1"), "Couldn't find state: no matching state for s1");

  must(machines->RemoveState(ctx, "s1", "alice", false, false));
  EXPECT_FALSE(sim.exists(alice + "@s1"));
}

TEST_F(Remove, AsksBeforeTakingOtherStatesAndDatasets) {
  save("s1");
  boot(kA + "@s1", kRevert, "os_b");
  // Has to be read while os_b is booted; reverting user data gave it a home cloned from alice's
  // snapshot.
  const std::string clone = model().booted->Users.at("alice")->ID;
  // A clone that belongs to no machine, so it is asked about as a dataset and not as a state.
  sim.clone(kA + "/var@s1", "rpool/copy", {{"canmount", "noauto"}});
  boot(kA);

  const std::string date = dateOf("s1");
  EXPECT_EQ(question("s1"), Sprintf("rpool/ROOT/os_a@s1 has a dependency linked to some states:\n"
                                    "  - %s@s1 (%s) to unlink from rpool/ROOT/os_a@s1\n"
                                    "  - rpool/ROOT/os_b (No timestamp)\n"
                                    "  - %s (No timestamp) to unlink from rpool/ROOT/os_b\n"
                                    "rpool/ROOT/os_a@s1 has a dependency on some datasets:\n"
                                    "  - rpool/copy\n",
                                    alice, date, clone));
  EXPECT_EQ(question("s1", "alice"),
            Sprintf("%s@s1 will be detached from system state rpool/ROOT/os_a@s1\n"
                    "%s@s1 has a dependency linked to some states:\n"
                    "  - %s (No timestamp) to remove. Currently linked to rpool/ROOT/os_b\n",
                    alice, alice, clone));

  const std::string before = sim.dump();
  must(machines->RemoveState(ctx, "s1", "", true, true));
  // Dependents come before what they were cloned from, the order in which ZFS lets them be
  // destroyed.
  EXPECT_EQ(requester.received, Sprintf("Deleting dataset rpool/copy\n"
                                        "Deleting state %s\n"
                                        "Deleting state rpool/ROOT/os_b\n"
                                        "Deleting state %s@s1\n"
                                        "Deleting state rpool/ROOT/os_a@s1\n",
                                        clone, alice));
  EXPECT_EQ(sim.dump(), before);

  EXPECT_EQ(force("s1"), "ok");
  EXPECT_THAT(history(), IsEmpty());
  EXPECT_FALSE(sim.exists("rpool/copy"));
  EXPECT_FALSE(sim.exists("bpool/BOOT/os_b"));
  EXPECT_EQ(tags(clone), "");
}

TEST_F(Remove, ASharedHomeIsOnlyDetached) {
  install("os_b");
  // The last tag merely ends in the name of os_b and has to survive, as tags are compared whole.
  sim.set(alice, zfs::kBootfsDatasetsProp, kA + "," + kB + ",x" + kB);
  boot(kA);
  // The suffix picks the home as os_b has it: the system's ID with dots for slashes and a dash for
  // the underscore.
  EXPECT_EQ(question(alice + "-rpool.ROOT.os-b", "alice"),
            alice + " will be detached from system state " + kB + "\n");
  EXPECT_EQ(force(alice + "-rpool.ROOT.os-b", "alice"), "ok");
  EXPECT_EQ(tags(alice), kA + ",x" + kB);
}

TEST_F(Remove, NeverTakesWhatTheSystemRunsOn) {
  save("s1");
  EXPECT_EQ(force(kA), kRefusal);
  EXPECT_EQ(force(alice, "alice"), kRefusal);

  boot(kA + "@s1", kRevert, "os_b");
  const std::string clone = model().booted->Users.at("alice")->ID;
  const std::string before = sim.dump();
  // With os_b running as a clone of os_a@s1, what it was cloned from is refused too, since
  // removing that would take the running system along.
  const std::pair<std::string, std::string> cases[] = {
      {kB, ""}, {kA, ""}, {"s1", ""}, {clone, "alice"}, {"s1", "alice"}};
  for (const auto& [id, user] : cases) {
    EXPECT_EQ(force(id, user), kRefusal) << id;
    EXPECT_EQ(question(id, user), "no question: " + kRefusal) << id;
  }
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Remove, KnowsTheRunningSystemWithoutTheKernelsCommandLine) {
  save("s1");
  const std::string before = sim.dump();
  // This command line names no dataset, so the running system has to be recognised by other means.
  auto unaware = must(Machines::New({}, "root=zfs:AUTO"));
  EXPECT_EQ(outcome(unaware.RemoveState(ctx, kA, "", true, false)), kRefusal);
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Remove, TakesACloneOnlyOnceItIsUnmounted) {
  save("s1");
  boot(kA + "@s1", "", "os_b");
  boot(kA);
  // A mounted clone counts as running, even when it isn't the booted system, and force doesn't
  // change that.
  sim.mount(kB, "/mnt");
  EXPECT_EQ(force(kB), kRefusal);
  sim.unmount(kB);
  EXPECT_EQ(force(kB), "ok");
}

TEST_F(Remove, SparesTheBootDatasetsOfAnotherSystem) {
  const std::string other = install("os_0");
  sim.create("tank/ROOT/os_a", {{"mountpoint", "/"}});
  for (const auto& name : {other, std::string("bpool/BOOT/os_0")}) sim.save_state(name, "s1");
  boot(kA);
  save("s1");

  // The full ID is needed, as s1 alone would also fit the snapshot of os_0.
  EXPECT_EQ(force(kA + "@s1"), "ok");
  EXPECT_TRUE(sim.exists("bpool/BOOT/os_0@s1"));
  EXPECT_FALSE(sim.exists("bpool/BOOT/os_a@s1"));
  // By its name this machine has the boot dataset of the one that is running.
  EXPECT_EQ(force("tank/ROOT/os_a"), kRefusal);
}

TEST_F(Remove, StatesThatDependOnEachOtherAreWalkedOnce) {
  const std::string other = install("os_x");
  sim.save_state(other, "s1");
  sim.save_state("bpool/BOOT/os_x", "s1");
  sim.clone(other + "@s1", "rpool/ROOT/os_y", {{"mountpoint", "/"}});
  sim.clone("bpool/BOOT/os_x@s1", "bpool/BOOT/os_y", {{"mountpoint", "/boot"}});
  // Promoting turns the dependency round on bpool only: there os_x now depends on os_y, while on
  // rpool os_y still depends on os_x. A walk that didn't remember where it had been would go round
  // for ever.
  sim.promote("bpool/BOOT/os_y");
  boot(kA);
  EXPECT_THAT(question("os_y"), HasSubstr("  - rpool/ROOT/os_x (No timestamp)\n"));
}

/// A history clone: the system of a boot from s1, which was left again.
class RemoveClone : public Remove {
 protected:
  /// Of the clone as the model lists it, its datasets and those of its users; none if unlisted.
  Names listed() const {
    Names names;
    const auto& states = model().current->History;
    if (const auto found = states.find(kB); found != states.end()) {
      for (const auto* dataset : found->second.getDatasetsWithUsers())
        names.push_back(dataset->Name);
    }
    return names;
  }

  void leaveClone() {
    // The snapshot outlives each round, and saving the same name twice is refused.
    if (!sim.exists(kA + "@s1")) save("s1");
    boot(kA + "@s1", "", "os_b");
    sim.set(alice, zfs::kBootfsDatasetsProp, kA + "," + kB);
    boot(kA);
  }
};

TEST_F(RemoveClone, AFailureAnywhereLeavesItWholeOrUnlistedAndItsNameFinishesIt) {
  for (const auto kind : {zfs_sim::Request::kSet, zfs_sim::Request::kDestroy}) {
    // Each round rebuilds the clone and fails one request later than the last. With three such
    // requests, rounds one to three are cut, and the fourth runs through and ends the loop.
    for (std::uint64_t nth = 1;; ++nth) {
      leaveClone();
      const Names whole = listed();
      ASSERT_THAT(whole, ElementsAre("bpool/BOOT/os_b", kB, kB + "/var", kB + "/var/log", alice));
      sim.fail({.nth = nth, .kind = kind});
      const auto cut = force(kB);
      const bool fired = sim.fault_fired();
      sim.clear_fault();
      if (!fired) break;
      ASSERT_NE(cut, "ok");
      EXPECT_EQ(machines->MarshalJSON(), scan().MarshalJSON()) << nth;
      const Names left = listed();
      // A half-removed clone may not show up as a state, so it is listed with all of its datasets
      // or not at all.
      EXPECT_TRUE(left.empty() || left == whole) << testing::PrintToString(left) << " at " << nth;

      // The bare name has to reach the remains even when the model no longer lists them.
      EXPECT_EQ(force("os_b"), "ok") << nth;
      EXPECT_THAT(history(), ElementsAre(kA + "@s1")) << nth;
      for (const auto& name : {kB, kB + "/var", std::string("bpool/BOOT/os_b")}) {
        EXPECT_FALSE(sim.exists(name)) << name << " after a failure at " << nth;
      }
      EXPECT_EQ(tags(alice), kA) << nth;
    }
  }
}

TEST_F(RemoveClone, WhatOnlyLooksLeftByARemovalStays) {
  leaveClone();
  sim.set(kB, "canmount", "off");
  sim.create("rpool/ROOT/os_c",
             {{"mountpoint", "/"}, {"canmount", "off"}, {zfs::kBootfsProp, "yes"}});
  must(machines->Refresh(ctx));
  must(machines->GC(ctx, true));
  ASSERT_TRUE(sim.exists(kB));

  const std::string before = sim.dump();
  // Either change alone makes os_b something other than the remains of a removal, so its name
  // finds nothing. Undoing it brings the match back, as the last removal shows.
  const std::function<void(bool)> changes[] = {
      [&](bool on) { sim.set(kB, zfs::kBootfsProp, on ? "no" : "yes"); },
      [&](bool on) { on ? sim.mount(kB, "/mnt") : sim.unmount(kB); },
  };
  for (const auto& change : changes) {
    change(true);
    must(machines->Refresh(ctx));
    EXPECT_EQ(force("os_b"), "Couldn't find state: no matching state for os_b");
    change(false);
  }
  // os_c has the same canmount and bootfs values but was created rather than cloned.
  EXPECT_EQ(force("os_c"), "Couldn't find state: no matching state for os_c");
  EXPECT_EQ(sim.dump(), before);
  must(machines->Refresh(ctx));
  EXPECT_EQ(force("os_b"), "ok");
}

TEST_F(Remove, AFailureHalfWayLeavesATrueModel) {
  save("s1");
  boot(kA + "@s1", "", "os_b");
  boot(kA);
  // ZFS won't destroy a held snapshot, so os_b is already gone when the removal fails, and the
  // history has to say so.
  sim.hold(kA + "@s1");
  EXPECT_THAT(force("s1"),
              StartsWith("Couldn't remove state rpool/ROOT/os_a@s1: Couldn't destroy "));
  EXPECT_THAT(history(), ElementsAre(kA + "@s1"));
}

}  // namespace
}  // namespace vesk::machines
