/*
 * Runs creation, snapshots and clones through transactions and compares three views: the answer,
 * the properties stored in the simulator, and the cached record. The fixture's tree mixes local
 * and inherited values, because snapshots must record where a value came from and clones must set
 * again just the local ones. Tests may add to the pools first, then scan and open a transaction.
 * Refusals are checked against a dump taken before them or by counting requests.
 */
#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

class Operations : public ZfsTest {
 protected:
  Operations() {
    sim_.create("p/os_a",
                {{"mountpoint", "/"}, {kBootfsProp, "yes"}, {kLastBootedKernelProp, "vmlinuz"}});
    // This one inherits its mountpoint and has canmount off, while log below has both values of
    // its own. Together they cover the cases a clone must tell apart.
    sim_.create("p/os_a/var", {{"canmount", "off"}});
    sim_.create("p/os_a/var/log", {{"mountpoint", "/log"}, {"canmount", "on"}});
  }

  // Gives the properties on the dataset's line of the dump, after its creation time. The dataset
  // must exist and have been created at second 1000.
  std::string stored(const std::string& name) const {
    const auto dump = sim_.dump();
    // 15 is the length of " creation=1000" plus the space after it, so for "p/os_a/srv
    // creation=1000 canmount=off" the result is "canmount=off".
    const auto start = dump.find(name + " creation=1000") + name.size() + 15;
    return dump.substr(start, dump.find('\n', start) - start);
  }
};

TEST_F(Operations, CreateCachesWhatItMakes) {
  auto transaction = scan().NewTransaction(ctx_);
  EXPECT_EQ(outcome(transaction.Create("p/home", "/home/me", "on")), "ok");
  EXPECT_EQ(outcome(transaction.Create("p/os_a/srv", "", "off")), "ok");
  EXPECT_EQ(cached("p/home"), "mountpoint=/home/me(local) canmount=on(local)");
  // An empty mountpoint argument sets no property, which leaves the mountpoint to be inherited.
  EXPECT_EQ(stored("p/os_a/srv"), "canmount=off");

  EXPECT_EQ(outcome(transaction.Create("p/home", "", "on")),
            R"(can't create "p/home": dataset already exists)");
  expectCacheEqualsFreshScan();

  // Made after the scan, so ZFS knows this parent but the cache doesn't. Create must refuse, since
  // it would otherwise cache a child without its parent.
  sim_.create("p/unseen");
  EXPECT_EQ(outcome(transaction.Create("p/unseen/a", "", "on")),
            R"(cannot find parent for "p/unseen/a": couldn't find dataset "p/unseen" in cache)");
  EXPECT_FALSE(sim_.exists("p/unseen/a"));
  EXPECT_EQ(cached("p/unseen/a"), "not cached");
}

TEST_F(Operations, SnapshotRecordsValuesAndSources) {
  auto transaction = scan().NewTransaction(ctx_);
  ASSERT_EQ(
      outcome(transaction.SnapshotTogether("s", {{"p/os_a", "p/os_a/var", "p/os_a/var/log"}})),
      "ok");
  ASSERT_EQ(outcome(transaction.SnapshotTogether("s", {{"p"}})), "ok");

  // A snapshot keeps each value as "value:source". Nothing follows the colon of "on:" because
  // canmount is at its default there.
  EXPECT_EQ(stored("p@s"), "com.morvex.vesk:canmount=on: com.morvex.vesk:mountpoint=/p:inherited");
  EXPECT_EQ(stored("p/os_a@s"),
            "com.morvex.vesk:bootfs=yes:local com.morvex.vesk:canmount=on: "
            "com.morvex.vesk:last-booted-kernel=vmlinuz:local com.morvex.vesk:mountpoint=/:local");
  // The mountpoint / of p/os_a becomes /var here by inheritance, and the stored "yes" reads as
  // true.
  EXPECT_EQ(cached("p/os_a/var@s"),
            "mountpoint=/var(inherited) canmount=off(local) bootfs=true(inherited) used=1000 "
            "kernel=vmlinuz(inherited)");
  expectCacheEqualsFreshScan();

  // The other tests' histories are only worth as much as their likeness to ours.
  sim_.save_state("p/os_a", "t");
  for (const std::string name : {"p/os_a", "p/os_a/var", "p/os_a/var/log"}) {
    EXPECT_EQ(stored(name + "@t"), stored(name + "@s"));
  }
}

TEST_F(Operations, SnapshotRefusesWhatItCannotFindOrName) {
  auto transaction = scan().NewTransaction(ctx_);
  EXPECT_EQ(outcome(transaction.SnapshotTogether("s", {{"p/none"}})),
            R"(cannot find "p/none": couldn't find dataset "p/none" in cache)");

  const auto before = sim_.dump();
  for (const char* name : {"", "a@b", "a/b", "a,b", "a%b"}) {
    EXPECT_NE(outcome(transaction.SnapshotTogether(name, {{"p/os_a"}})), "ok") << name;
  }
  // The length is given because a plain C string would end at the null byte, and the valid name
  // "a" would be tested instead.
  EXPECT_NE(outcome(transaction.SnapshotTogether({"a\0b", 3}, {{"p/os_a"}})), "ok");
  EXPECT_EQ(sim_.dump(), before);
}

TEST_F(Operations, SnapshotTogetherMakesAllOrNothingAndRecordsEach) {
  sim_.create("q/x");
  sim_.snapshot("p/os_a/var@taken");
  auto transaction = scan().NewTransaction(ctx_);
  const auto before = sim_.dump();
  // q/x is a group of its own and comes first, so its snapshot may already exist when the second
  // group is refused. The dump compared below shows that it must not stay.
  EXPECT_EQ(
      outcome(transaction.SnapshotTogether("taken", {{"q/x"}, {"p/os_a/var/log", "p/os_a/var"}})),
      "couldn't create snapshots [p/os_a/var/log@taken p/os_a/var@taken]: dataset already "
      "exists");
  // ZFS refuses a request that spans pools with EXDEV, which libzfs reads as this.
  EXPECT_EQ(
      outcome(transaction.SnapshotTogether("s", {{"q/x", "p/os_a"}})),
      "couldn't create snapshots [q/x@s p/os_a@s]: multiple snapshots of same fs not allowed");
  // The properties are written one snapshot at a time, in the order given: q/x@s, p/os_a/var@s,
  // then p/os_a@s. The third write thus fails when snapshots already exist, and these have to be
  // removed again.
  sim_.fail({.nth = 3, .kind = Request::kSet});
  EXPECT_EQ(outcome(transaction.SnapshotTogether("s", {{"q/x"}, {"p/os_a/var", "p/os_a"}})),
            R"(couldn't record properties on snapshot "p/os_a@s": I/O error)");
  EXPECT_EQ(sim_.dump(), before);
  expectCacheEqualsFreshScan();

  sim_.reset_requests();
  ASSERT_EQ(outcome(transaction.SnapshotTogether(
                "s", {{"q/x"}, {"p/os_a/var/log", "p/os_a/var", "p/os_a"}}, {{kSaveProp, "mine"}})),
            "ok");
  // Four datasets in two groups take two requests, one per group. ZFS makes the snapshots of one
  // request together or not at all.
  EXPECT_EQ(sim_.requests(Request::kSnapshot), 2);
  expectCacheEqualsFreshScan();
  sim_.save_state("p/os_a", "t");
  for (const std::string name : {"p/os_a", "p/os_a/var", "p/os_a/var/log"}) {
    // The extra property comes on top of the recorded ones, and it is written to the children's
    // snapshots as well as to the first.
    EXPECT_EQ(stored(name + "@s"), stored(name + "@t") + " com.morvex.vesk:save=mine");
  }
  EXPECT_THAT(cached("q/x@s"), testing::EndsWith(" save=mine"));
}

TEST_F(Operations, CloneGetsBackWhatWasLocalButNeverMountsItself) {
  sim_.save_state("p/os_a", "s");
  // Changed after the snapshot: the clone must get "vmlinuz" from the snapshot, not the value its
  // source has now.
  sim_.set("p/os_a", kLastBootedKernelProp, "newer");
  // Has no snapshot named s, so a recursive clone must pass it over without failing.
  sim_.create("p/os_a/later");
  auto transaction = scan().NewTransaction(ctx_);
  ASSERT_EQ(outcome(transaction.Clone("p/os_a@s", "b", SkipExisting::kNo, Recursive::kYes)), "ok");
  ASSERT_EQ(outcome(transaction.Clone("p/os_a@s", "c", SkipExisting::kNo, Recursive::kNo)), "ok");

  // canmount was on and becomes noauto, so the clone doesn't mount itself over the running
  // system's /. The canmount=off of var stays off, and what var merely inherited isn't stored on
  // it.
  EXPECT_EQ(stored("p/os_b"),
            "origin=p/os_a@s canmount=noauto com.morvex.vesk:bootfs=yes "
            "com.morvex.vesk:last-booted-kernel=vmlinuz mountpoint=/");
  EXPECT_EQ(stored("p/os_b/var"), "origin=p/os_a/var@s canmount=off");
  EXPECT_EQ(stored("p/os_b/var/log"), "origin=p/os_a/var/log@s canmount=noauto mountpoint=/log");
  EXPECT_FALSE(sim_.exists("p/os_b/later"));
  EXPECT_FALSE(sim_.exists("p/os_c/var"));
  expectCacheEqualsFreshScan();
}

TEST_F(Operations, MakeEachDatasetWithItsPropertiesInOneRequest) {
  sim_.save_state("p/os_a", "s");
  auto transaction = scan().NewTransaction(ctx_);
  sim_.reset_requests();
  ASSERT_EQ(outcome(transaction.Create("p/home", "/home/me", "on", {{kLastUsedProp, "7"}})), "ok");
  ASSERT_EQ(outcome(transaction.Clone("p/os_a@s", "b", SkipExisting::kNo, Recursive::kYes,
                                      {{kBootfsDatasetsProp, "p/os_x"}})),
            "ok");
  // No separate set request means that no dataset exists even briefly without its properties, and
  // that there is no second step to fail.
  EXPECT_EQ(sim_.requests(zfs_sim::Request::kSet), 0);

  EXPECT_EQ(stored("p/home"), "canmount=on com.morvex.vesk:last-used=7 mountpoint=/home/me");
  EXPECT_EQ(stored("p/os_b"),
            "origin=p/os_a@s canmount=noauto com.morvex.vesk:bootfs=yes "
            "com.morvex.vesk:bootfs-datasets=p/os_x com.morvex.vesk:last-booted-kernel=vmlinuz "
            "mountpoint=/");
  // The extra property is set on the top clone alone. The children show it by inheritance, as the
  // value read for var/log proves.
  EXPECT_EQ(stored("p/os_b/var"), "origin=p/os_a/var@s canmount=off");
  EXPECT_EQ(sim_.get("p/os_b/var/log", kBootfsDatasetsProp).value, "p/os_x");
  expectCacheEqualsFreshScan();
}

TEST_F(Operations, CloneCompletesAnExistingOneOnlyWhenAsked) {
  sim_.save_state("p/os_a", "s");
  // Clones just the top dataset, which leaves var and var/log for the later call to add.
  sim_.clone("p/os_a@s", "p/os_b");
  const auto before = sim_.dump();
  auto transaction = scan().NewTransaction(ctx_);

  EXPECT_EQ(outcome(transaction.Clone("p/os_a@s", "b", SkipExisting::kNo, Recursive::kYes)),
            R"(couldn't clone "p/os_a@s" to "p/os_b": dataset already exists)");
  EXPECT_EQ(outcome(transaction.Clone("p/os_a@s", "b", SkipExisting::kYes, Recursive::kYes)), "ok");
  EXPECT_TRUE(sim_.exists("p/os_b/var/log"));
  // The undo must cover the datasets that this transaction added, not the one it skipped.
  transaction.Cancel();
  EXPECT_EQ(sim_.dump(), before) << "the clone that was there must stay";
}

TEST_F(Operations, CloneRefusesBeforeItChangesAnything) {
  sim_.save_state("p/os_a", "s");
  // Leaves a gap: p/os_a and p/os_a/var/log have @s, but var between them doesn't, so the clone of
  // log would have no parent.
  sim_.destroy("p/os_a/var@s");
  auto transaction = scan().NewTransaction(ctx_);
  const auto clone = [&](const char* name, const char* suffix) {
    return outcome(transaction.Clone(name, suffix, SkipExisting::kNo, Recursive::kYes));
  };
  EXPECT_EQ(clone("p/os_a@s", ""), "no suffix was provided for cloning");
  EXPECT_EQ(clone("p/os_a", "b"), R"("p/os_a" isn't a snapshot)");
  EXPECT_EQ(clone("p/os_a@s", "b"),
            R"(integrity check failed: parent of "p/os_a/var/log" doesn't have a snapshot named )"
            R"("s". Every of its children shouldn't have a snapshot. However "p/os_a/var/log@s" )"
            "exists");
  EXPECT_EQ(sim_.requests(Request::kClone), 0);
}

TEST(CloneName, ReplacesOnlyTheSuffix) {
  // The part that changes is the name directly below ROOT or USERDATA. Below ROOT it is cut at its
  // first underscore, so my_os_abc becomes my_xyz; below USERDATA at its last, so mary_ann_abc
  // keeps mary_ann. Without an underscore the suffix is appended. Underscores in other parts of
  // the path, as in a_b or var_lib, don't count.
  const std::pair<const char*, const char*> cases[] = {
      {"p/ROOT/os_abc", "p/ROOT/os_xyz"},
      {"p/ROOT/os_abc/var_lib", "p/ROOT/os_xyz/var_lib"},
      {"p/ROOT/my_os_abc", "p/ROOT/my_xyz"},
      {"p/ROOT/os", "p/ROOT/os_xyz"},
      {"a_b/ROOT/os_abc", "a_b/ROOT/os_xyz"},
      {"a_b/ROOT/os", "a_b/ROOT/os_xyz"},
      {"p/USERDATA/mary_ann_abc", "p/USERDATA/mary_ann_xyz"},
      {"a_b/c_d/UserData/mary_ann_abc/my_docs", "a_b/c_d/UserData/mary_ann_xyz/my_docs"},
      {"p/USERDATA/mary", "p/USERDATA/mary_xyz"},
  };
  for (const auto& [dataset, clone] : cases) EXPECT_EQ(CloneName(dataset, "xyz"), clone);
}

}  // namespace
}  // namespace vesk::zfs
