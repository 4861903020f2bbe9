/*
 * Promotes clones and checks which snapshots move, what the origins become, and that the cache
 * follows without a new scan. The tests build histories in the simulator, scan, and promote in a
 * transaction. Refused promotions must leave the dump as it was, even when the obstacle lies in a
 * child.
 */
#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

using Promote = ZfsTest;

TEST_F(Promote, MovesSnapshotsByTheirOrderNotByTheirSecond) {
  sim_.create("p/a/var");
  for (const char* name : {"early", "base", "late"}) sim_.save_state("p/a", name);
  sim_.set_creation("p/a@early", 5000);  // The clock was wrong then.
  sim_.clone("p/a@base", "p/b");
  sim_.clone("p/a/var@base", "p/b/var");
  sim_.clone("p/a@early", "p/other");
  const auto held = scan().Find("p/a@early");

  ASSERT_EQ(outcome(zfs_->NewTransaction(ctx_).Promote("p/b")), "ok");
  // early and base move to p/b, because early was made before base even though its time, 5000, is
  // later. late came after base and stays with p/a.
  EXPECT_EQ(sim_.list(),
            (Names{"p", "p/a", "p/a/var", "p/a/var@late", "p/a@late", "p/b", "p/b/var",
                   "p/b/var@base", "p/b/var@early", "p/b@base", "p/b@early", "p/other"}));
  // The record obtained before the promotion is renamed in place, so whoever holds it sees the new
  // name.
  EXPECT_EQ(held->Name, "p/b@early");
  EXPECT_EQ(zfs_->Find("p/a")->Origin, "p/b@base");
  EXPECT_EQ(zfs_->Find("p/other")->Origin, "p/b@early");
  EXPECT_EQ(cached("p/a@early"), "not cached");
  expectCacheEqualsFreshScan();
}

TEST_F(Promote, TakesACloneOfACloneToTheTop) {
  sim_.create("p/a");
  sim_.snapshot("p/a@1");
  sim_.clone("p/a@1", "p/b");
  sim_.snapshot("p/b@2");
  sim_.clone("p/b@2", "p/c");
  // One ZFS promotion trades places with the direct origin alone: p/c first takes @2 from p/b and
  // then hangs on p/a@1. It takes another to bring @1 over as well.
  ASSERT_EQ(outcome(scan().NewTransaction(ctx_).Promote("p/c")), "ok");
  EXPECT_EQ(sim_.get("p/a", "origin").value, "p/c@1");
  EXPECT_EQ(sim_.get("p/b", "origin").value, "p/c@2");
  EXPECT_EQ(sim_.get("p/c", "origin").value, "-");
  expectCacheEqualsFreshScan();
}

TEST_F(Promote, ChangesNothingWhenItNeedNotOrCannot) {
  sim_.create("p/a/var/log");
  sim_.save_state("p/a", "s");
  sim_.save_state("p/a", "torn");
  // p/a and p/a/var/log keep @torn while var between them lacks it, which the integrity check must
  // notice.
  sim_.destroy("p/a/var@torn");
  sim_.clone("p/a@torn", "p/torn");
  sim_.clone("p/a@s", "p/b");
  sim_.clone("p/a/var@s", "p/b/var");
  // Promotion would move p/a/var@s to p/b/var, where the name s is now taken. The conflict is in
  // the child, yet p/b must not stay promoted either.
  sim_.snapshot("p/b/var@s");
  const auto before = sim_.dump();

  auto transaction = scan().NewTransaction(ctx_);
  EXPECT_EQ(outcome(transaction.Promote("p/a")), "ok");
  EXPECT_EQ(outcome(transaction.Promote("p/a@s")), R"(can't promote "p/a@s": it's a snapshot)");
  EXPECT_THAT(outcome(transaction.Promote("p/torn")), HasSubstr("integrity check failed: "));
  EXPECT_THAT(outcome(transaction.Promote("p/b")),
              HasSubstr(R"(couldn't promote "p/b/var": conflicting snapshot)"));
  EXPECT_EQ(sim_.dump(), before);
  expectCacheEqualsFreshScan();
}

}  // namespace
}  // namespace vesk::zfs
