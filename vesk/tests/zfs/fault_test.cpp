/*
 * Makes one ZFS request after another fail, or cancels the caller's context at it, and checks that
 * pools and cache still agree. An operation runs on freshly built pools with the trigger at
 * request 1, then 2, and so on until it finishes without reaching the trigger. Attempts arm the
 * trigger just before the code under test and call endFault right after it, since the loop decides
 * from what endFault recorded whether to go on.
 */
#include <functional>

#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

/// A system with history, a clone of a clone of it, and a mounted home.
class Faults : public ZfsTest {
 protected:
  /// Builds the pools anew, and scans them.
  void startOver() {
    // A new simulator for each round keeps changes and triggers of the last one from leaking in,
    // so that request n means the same in each run.
    sim_ = zfs_sim::Simulator();
    sim_.set_clock(1000);
    sim_.create("bpool/os_a");
    sim_.create("p/os_a", {{"mountpoint", "/"},
                           {kBootfsProp, "yes"},
                           {kLastBootedKernelProp, "vmlinuz"},
                           {kLastUsedProp, "1000"}});
    sim_.create("p/os_a/var/log");
    sim_.save_state("p/os_a", "1");
    sim_.save_state("p/os_a", "2");
    cloneState("p/os_a", "1", "p/os_b");
    sim_.save_state("p/os_b", "3");
    cloneState("p/os_b", "3", "p/os_c");
    sim_.create("p/home", {{"mountpoint", "/home/me"}, {"canmount", "on"}});
    sim_.create("p/home/docs");
    sim_.set_pool("p", "altroot", "/mnt");
    sim_.mount("p/home");
    sim_.mount("p/home/docs");
    scan();
    // Some tests search the log for warnings, which must come from the attempt and not from this
    // setup.
    log_.clear();
  }

  /// Calls `attempt` with the trigger for the first request, then for the second, and so on until
  /// the operation gets by without meeting the fault.
  void forEachRequest(const std::function<void(const zfs_sim::Trigger&)>& attempt) {
    // Stopping on a failure matters: an attempt that returns early from a failed ASSERT may not
    // reach endFault, and fired_ would keep its old value.
    for (std::uint64_t nth = 1; !HasFailure(); ++nth) {
      SCOPED_TRACE("request " + std::to_string(nth));
      startOver();
      attempt({.nth = nth});
      if (fired_) continue;
      // If nth is 3 here, the requests 1 and 2 met the trigger. A lower number would mean that the
      // operation was hardly tested.
      EXPECT_GT(nth, 2);
      return;
    }
  }

  void endFault() {
    // The result is read before the fault is cleared, and both happen before the test's own
    // checks, whose scans make requests too.
    fired_ = sim_.fault_fired();
    sim_.clear_fault();
  }

 private:
  void cloneState(const std::string& from, const std::string& state, const std::string& to) {
    // Parents come first, because a clone needs an existing parent. With "p/os_a", "1" and
    // "p/os_b" the second round clones p/os_a/var@1 to p/os_b/var.
    for (const char* below : {"", "/var", "/var/log"}) {
      sim_.clone((from + below).append("@").append(state), to + below);
    }
  }

  bool fired_ = false;
};

struct Operation {
  const char* name;
  Result<> (*run)(Transaction&);
};

using T = Transaction&;
// The property rows differ in what an undo has to restore: p/os_a already has a bootfs value of
// its own to return to, while p/home has no tags, so there the new property must vanish again.
constexpr Operation kOperations[] = {
    {"Create", [](T t) { return t.Create("p/os_a/srv", "/srv", "on"); }},
    {"Snapshot",
     [](T t) {
       // The groups are split by pool, as one snapshot request can't span two. A fault can
       // therefore strike the second pool when the first already has its snapshot.
       return t.SnapshotTogether("new",
                                 {{"bpool/os_a"}, {"p/os_a", "p/os_a/var", "p/os_a/var/log"}});
     }},
    {"Clone", [](T t) { return t.Clone("p/os_a@2", "d", SkipExisting::kNo, Recursive::kYes); }},
    {"Promote", [](T t) { return t.Promote("p/os_c"); }},
    {"ChangeUserProperty", [](T t) { return t.SetProperty(kBootfsProp, "no", "p/os_a"); }},
    {"AddUserProperty", [](T t) { return t.SetProperty(kBootfsDatasetsProp, "os", "p/home"); }},
    {"SetMountpoint", [](T t) { return t.SetProperty("mountpoint", "/home/you", "p/home"); }},
    {"SetCanMount", [](T t) { return t.SetProperty("canmount", "off", "p/home"); }},
    {"Stamp", [](T t) { return t.SetProperty(kLastUsedProp, "2000", "p/os_a"); }},
};

class EveryOperation : public Faults, public testing::WithParamInterface<Operation> {
 protected:
  /// A change that an operation's own failure must leave, and a cancellation must not.
  static void makeEarlierChange(Transaction& transaction) {
    ASSERT_EQ(outcome(transaction.SnapshotTogether("earlier", {{"bpool"}})), "ok");
  }
};

TEST_P(EveryOperation, IsAllOrNothingWhicheverRequestFails) {
  int failures = 0;
  forEachRequest([&](const zfs_sim::Trigger& trigger) {
    const auto start = sim_.dump();
    auto transaction = zfs_->NewTransaction(ctx_);
    makeEarlierChange(transaction);
    const auto before = sim_.dump();

    // Armed after the earlier change, so that the fault falls into the operation under test.
    sim_.fail(trigger);
    const auto result = GetParam().run(transaction);
    endFault();
    failures += !result;
    // Success must show in the pools, and failure must leave them exactly as they were before the
    // operation, with the earlier snapshot still there.
    EXPECT_EQ(sim_.dump() != before, result.has_value()) << outcome(result) << "\n" << sim_.dump();
    expectCacheEqualsFreshScan();

    transaction.Cancel();
    EXPECT_EQ(sim_.dump(), start);
    EXPECT_THAT(log_, Not(HasSubstr("WARNING")));
    expectCacheEqualsFreshScan();
  });
  // Counted apart from the requests, because an operation may get over a failed request and still
  // succeed.
  EXPECT_GE(failures, 2);
}

TEST_P(EveryOperation, IsUndoneWhicheverRequestTheCallerLeavesAt) {
  forEachRequest([&](const zfs_sim::Trigger& trigger) {
    const auto start = sim_.dump();
    // The transaction gets a context of its own to cancel. ctx_ stays usable for the scans that
    // check the outcome.
    const auto [request, leave] = ctx_.WithCancel();
    auto transaction = zfs_->NewTransaction(request);
    makeEarlierChange(transaction);

    sim_.before(trigger, leave);
    const auto result = GetParam().run(transaction);
    endFault();
    // Success is allowed too, since the cancellation may come too late for the operation to
    // notice.
    EXPECT_TRUE(result || result.error().Is<Cancellation>()) << outcome(result);
    // The trigger was not reached, so there is nothing to check. This leaves the attempt, and
    // forEachRequest then ends its loop.
    if (!request.Cancelled()) return;

    EXPECT_EQ(outcome(GetParam().run(transaction)), "context canceled");
    EXPECT_EQ(outcome(transaction.Done()), "context canceled");
    // There is no call to Cancel here: once the context is cancelled, the changes must be gone by
    // the time Done has answered.
    EXPECT_EQ(sim_.dump(), start);
    expectCacheEqualsFreshScan();
  });
}

TEST_P(EveryOperation, KeepsTheCacheTrueWhicheverRequestOfItsUndoFails) {
  forEachRequest([&](const zfs_sim::Trigger& trigger) {
    auto transaction = zfs_->NewTransaction(ctx_);
    ASSERT_EQ(outcome(GetParam().run(transaction)), "ok");
    sim_.fail(trigger);
    transaction.Cancel();
    endFault();
    // The pools aren't compared with their start, because an undo that fails can leave changes
    // behind. What must hold is that the cache shows whatever is left.
    expectCacheEqualsFreshScan();
  });
}

INSTANTIATE_TEST_SUITE_P(, EveryOperation, testing::ValuesIn(kOperations),
                         [](const auto& test) { return test.param.name; });

TEST_F(Faults, ARescanIsWholeOrKeepsTheOldRecords) {
  forEachRequest([&](const zfs_sim::Trigger& trigger) {
    const auto before = zfs_->Datasets();
    sim_.fail(trigger);
    const auto result = zfs_->Refresh(ctx_);
    endFault();
    // The pools are the same before and after, so the lists can differ only by holding new
    // records. A failed refresh must leave the old ones in place.
    EXPECT_EQ(zfs_->Datasets() != before, result.has_value());
    EXPECT_TRUE(result || outcome(result).starts_with("can't list datasets: "));
    expectCacheEqualsFreshScan();
  });
}

TEST_F(Faults, ADestroyThatStopsHalfWayKeepsTheCacheTrue) {
  // One is a filesystem with children, the other a snapshot with namesakes below, so both take
  // several requests to destroy.
  for (const char* name : {"p/os_c", "p/os_a@2"}) {
    forEachRequest([&](const zfs_sim::Trigger& trigger) {
      sim_.fail(trigger);
      const auto result = zfs_->NewNoTransaction(ctx_).Destroy(name);
      endFault();
      // The named dataset has to go last: it still exists after any failure, however many of its
      // dependants are gone.
      EXPECT_EQ(sim_.exists(name), !result);
      expectCacheEqualsFreshScan();
    });
  }
}

}  // namespace
}  // namespace vesk::zfs
