/*
 * Checks setting one property on simulated ZFS: what gets stored, what the cache then holds, and
 * what Cancel brings back. The fixture puts datasets that inherit their values beside one with its
 * own, and saves a state "s" of them. Tests scan first, then change values through a transaction,
 * and compare the cache with a fresh scan to catch records that were not updated, such as heirs of
 * the changed dataset.
 */
#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

class SetProperty : public ZfsTest {
 protected:
  SetProperty() {
    sim_.create("p/a", {{"mountpoint", "/old"}, {"canmount", "on"}, {kBootfsProp, "yes"}});
    sim_.create("p/a/heir/below");
    sim_.create("p/a/own", {{"mountpoint", "/own"}, {kBootfsDatasetsProp, "own"}});
    // Takes its mountpoint from p/a/own, so a new one on p/a must not reach it.
    sim_.create("p/a/own/below");
    sim_.save_state("p/a", "s");
    for (const char* name : {"p/a", "p/a/heir", "p/a/heir/below"}) sim_.mount(name);
  }
};

TEST_F(SetProperty, TheCacheFollowsZfsThereAndBack) {
  // An empty stored means that ZFS holds the value as given. Snapshots differ: they keep value and
  // source in one string, so "os_a" becomes "os_a:local".
  const struct {
    std::string dataset, property, value, stored{};
  } cases[] = {
      {"p/a", "mountpoint", "/new"},
      {"p/a/own", "mountpoint", "/"},
      {"p/a", "mountpoint", "none"},
      {"p/a", "mountpoint", "legacy"},
      {"p/a/heir", "mountpoint", "/new"},
      {"p/a", "canmount", "noauto"},
      {"p/a", kBootfsProp, "no"},
      {"p/a/heir", kBootfsProp, "no"},
      {"p/a", kLastUsedProp, "123"},
      {"p/a", kLastBootedKernelProp, "vmlinuz"},
      {"p/a", kBootfsDatasetsProp, "os_a,os_b"},
      {"p/a/own", kBootfsDatasetsProp, ""},
      {"p/a@s", kBootfsDatasetsProp, "os_a", "os_a:local"},
      {"p/a/heir@s", kBootfsProp, "no", "no:local"},
      {"p/a/heir@s", kSnapshotCanMountProp, "off", "off:local"},
  };
  // Each case is undone before the next, so this one dump serves them all.
  const auto before = sim_.dump();
  scan();
  for (const auto& [dataset, property, value, stored] : cases) {
    SCOPED_TRACE(testing::Message() << dataset << " " << property << "=" << value);
    auto transaction = zfs_->NewTransaction(ctx_);
    // Forced, because p/a/heir only inherits bootfs and would otherwise be left as it is.
    ASSERT_EQ(outcome(transaction.SetProperty(property, value, dataset, Force::kYes)), "ok");
    EXPECT_EQ(sim_.get(dataset, property),
              (zfs_sim::Property{stored.empty() ? value : stored, "local"}));
    expectCacheEqualsFreshScan();

    transaction.Cancel();
    EXPECT_EQ(sim_.dump(), before);
    expectCacheEqualsFreshScan();
  }
}

// A snapshot's record keeps the stamp until a scan, which reads the creation time again.
TEST_F(SetProperty, StampsASnapshotAsValueAndSource) {
  // Differs from the stamp 123, so that the two can be told apart in the cached record.
  sim_.set_creation("p/a@s", 100);
  const auto before = sim_.dump();
  auto transaction = scan().NewTransaction(ctx_);
  ASSERT_EQ(outcome(transaction.SetProperty(kLastUsedProp, "123", "p/a@s")), "ok");
  EXPECT_EQ(sim_.get("p/a@s", kLastUsedProp), (zfs_sim::Property{"123:local", "local"}));
  EXPECT_THAT(cached("p/a@s"), HasSubstr("used=123(local)"));

  transaction.Cancel();
  EXPECT_EQ(sim_.dump(), before);
  EXPECT_THAT(cached("p/a@s"), HasSubstr("used=100"));
  expectCacheEqualsFreshScan();
}

TEST_F(SetProperty, LeavesAnInheritedValueAloneUnlessForced) {
  auto transaction = scan().NewTransaction(ctx_);
  EXPECT_EQ(outcome(transaction.SetProperty(kBootfsProp, "no", "p/a/heir")), "ok");
  EXPECT_EQ(outcome(transaction.SetProperty("mountpoint", "/new", "p/a/heir")), "ok");
  // Both calls report success, so only the count of set requests shows that nothing was written.
  EXPECT_EQ(sim_.requests(Request::kSet), 0);
}

// The fixture gives p/a/heir no canmount. Undoing writes "on" back as a local value, so the dump
// isn't compared with an earlier one here; the cache must still match ZFS.
TEST_F(SetProperty, AnUndoneCanMountIsLocalAndMountedAgain) {
  auto transaction = scan().NewTransaction(ctx_);
  ASSERT_EQ(outcome(transaction.SetProperty("canmount", "off", "p/a/heir")), "ok");
  EXPECT_FALSE(zfs_->Find("p/a/heir")->Mounted);
  transaction.Cancel();
  EXPECT_THAT(cached("p/a/heir"), HasSubstr("canmount=on(local) mounted=true"));
  expectCacheEqualsFreshScan();
}

TEST_F(SetProperty, RefusesWhatCannotBeStored) {
  const auto before = sim_.dump();
  auto transaction = scan().NewTransaction(ctx_);
  EXPECT_EQ(outcome(transaction.SetProperty(kLastUsedProp, "abc", "p/a")),
            R"(can't set dataset property "com.morvex.vesk:last-used"="abc" for "p/a": )"
            R"("com.morvex.vesk:last-used" property isn't an int: parsing "abc": invalid syntax)");
  EXPECT_THAT(outcome(transaction.SetProperty("mountpoint", "relative", "p/a")),
              HasSubstr("must be an absolute path"));
  EXPECT_EQ(outcome(transaction.SetProperty("canmount", "on", "p/none")),
            R"(can't get dataset to change property on "p/none": )"
            R"(couldn't find dataset "p/none" in cache)");
  // The three refusals above must come before anything is written, to ZFS or to the cache.
  EXPECT_EQ(sim_.dump(), before);
  expectCacheEqualsFreshScan();
  // An unknown property name ends the process instead of returning an error. The statement runs in
  // a child process, so this test carries on.
  EXPECT_DEATH(std::ignore = transaction.SetProperty("quota", "1", "p/a"),
               R"(unsupported property "quota")");
}

}  // namespace
}  // namespace vesk::zfs
