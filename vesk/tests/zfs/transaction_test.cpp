/*
 * Exercises the life of a transaction over several kinds of change: leaving its scope, a cancelled
 * caller, an undo step that fails, and Done. The tests make changes on a pool "p", end the
 * transaction in one of these ways, then compare the datasets that remain and the log with what
 * should be left.
 */
#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

class TransactionTest : public ZfsTest {
 protected:
  // The scan comes after the pool is created, so that the cache knows "p".
  TransactionTest() {
    sim_.create("p");
    scan();
  }

  /// Each change rests on the one before, so they can only be undone last first.
  static void makeChanges(Transaction& transaction) {
    ASSERT_EQ(outcome(transaction.Create("p/os_a", "/", "off")), "ok");
    ASSERT_EQ(outcome(transaction.Create("p/os_a/var", "", "on")), "ok");
    ASSERT_EQ(outcome(transaction.SnapshotTogether("s", {{"p/os_a", "p/os_a/var"}})), "ok");
    // Makes p/os_b and p/os_b/var, which the next two steps need.
    ASSERT_EQ(outcome(transaction.Clone("p/os_a@s", "b", SkipExisting::kNo, Recursive::kYes)),
              "ok");
    ASSERT_EQ(outcome(transaction.SetProperty(kLastUsedProp, "5", "p/os_b")), "ok");
    ASSERT_EQ(outcome(transaction.Promote("p/os_b")), "ok");
  }
};

TEST_F(TransactionTest, LeavingTheScopeKeepsTheChanges) {
  {
    auto transaction = zfs_->NewTransaction(ctx_);
    makeChanges(transaction);
  }
  // The promotion moved the snapshots from p/os_a and p/os_a/var to their clones.
  EXPECT_EQ(sim_.list(), (Names{"p", "p/os_a", "p/os_a/var", "p/os_b", "p/os_b/var", "p/os_b/var@s",
                                "p/os_b@s"}));
  EXPECT_THAT(log_, Not(HasSubstr("reverting")));
}

TEST_F(TransactionTest, ACallerThatGoesAwayHasAllUndoneEvenAfterARescan) {
  const auto [request, leave] = ctx_.WithCancel();
  auto transaction = zfs_->NewTransaction(request);
  makeChanges(transaction);
  // Replaces the cached records between the changes and their undoing.
  ASSERT_EQ(outcome(zfs_->Refresh(ctx_)), "ok");
  // Cancels only the derived request; ctx_ stays usable for the checks.
  leave();

  EXPECT_EQ(outcome(transaction.Create("p/late", "", "on")), "context canceled");
  EXPECT_EQ(outcome(transaction.SetProperty(kBootfsProp, "yes", "p")), "context canceled");
  EXPECT_EQ(outcome(transaction.Done()), "context canceled");
  EXPECT_EQ(sim_.list(), Names{"p"});
  EXPECT_THAT(log_, Not(HasSubstr("WARNING")));
  expectCacheEqualsFreshScan();
}

TEST_F(TransactionTest, AStepThatCannotBeUndoneDoesNotStopTheOthers) {
  auto transaction = zfs_->NewTransaction(ctx_);
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_EQ(outcome(transaction.SnapshotTogether(name, {{"p"}})), "ok");
  }
  // A held snapshot can't be destroyed. Undoing goes c, b, a, so "a" shows that the walk went on
  // after the failure.
  sim_.hold("p@b");
  transaction.Cancel();

  EXPECT_EQ(sim_.list(), (Names{"p", "p@b"}));
  EXPECT_THAT(log_, HasSubstr(R"(An error occurred when reverting a Zfs transaction: couldn't )"
                              R"(destroy "p@b" for cleanup: cannot destroy dataset "p@b": )"));
  // Cancelling a transaction must not cancel the context that the caller passed in.
  EXPECT_FALSE(ctx_.Cancelled());
  expectCacheEqualsFreshScan();
}

TEST_F(TransactionTest, DoneIsFinal) {
  const auto [request, leave] = ctx_.WithCancel();
  auto transaction = zfs_->NewTransaction(request);
  ASSERT_EQ(outcome(transaction.SnapshotTogether("s", {{"p"}})), "ok");
  EXPECT_EQ(outcome(transaction.Done()), "ok");
  // After Done, neither the caller's leaving nor Cancel may undo p@s. A second Done is harmless,
  // but a further change ends the process.
  leave();
  transaction.Cancel();
  EXPECT_EQ(outcome(transaction.Done()), "ok");
  EXPECT_TRUE(sim_.exists("p@s"));
  EXPECT_DEATH(std::ignore = transaction.SnapshotTogether("t", {{"p"}}),
               "has already been used and Done");
}

}  // namespace
}  // namespace vesk::zfs
