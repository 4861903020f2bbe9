/*
 * Exercises destroying datasets against simulated pools: what goes along, what is refused before
 * the first destroy request, and what remains when ZFS refuses midway. The tests shape the pools
 * and then scan, because the cache knows what the scan saw; changes made to the simulator
 * afterwards play the part of other programs. Where pools have changed, the cache is compared with
 * a fresh scan.
 */
#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

class Destroy : public ZfsTest {
 protected:
  Destroy() {
    // p/ab begins with the text "p/a" but isn't below it, so matching by bare prefix would show up
    // as a lost p/ab.
    for (const char* name : {"p/a/b/c", "p/a/d", "p/ab"}) sim_.create(name);
  }

  std::string destroy(const std::string& name) {
    return outcome(zfs_->NewNoTransaction(ctx_).Destroy(name));
  }

  Names dependencies(const std::string& name) {
    return namesOf(zfs_->NewNoTransaction(ctx_).Dependencies(*zfs_->Find(name)));
  }
};

TEST_F(Destroy, TakesASnapshotWithItsNamesakesBelowAndAFilesystemWithItsChildren) {
  for (const char* name : {"p@s", "p/a@s", "p/a/b/c@s", "p/ab@s"}) sim_.snapshot(name);
  scan();
  EXPECT_EQ(destroy("p/a@s"), "ok");
  EXPECT_EQ(sim_.list(), (Names{"p", "p/a", "p/a/b", "p/a/b/c", "p/a/d", "p/ab", "p/ab@s", "p@s"}));
  EXPECT_THAT(log_, HasSubstr(R"(no existing snapshot "p/a/d@s": couldn't find dataset)"));
  EXPECT_EQ(destroy("p/a"), "ok");
  EXPECT_EQ(sim_.list(), (Names{"p", "p/ab", "p/ab@s", "p@s"}));
  expectCacheEqualsFreshScan();
}

TEST_F(Destroy, RefusesBeforeItDestroysAnything) {
  sim_.snapshot("p/a/b/c@s");
  scan();
  EXPECT_EQ(destroy("p/a"),
            R"(couldn't destroy "p/a": it's a filesystem dataset which has snapshots)");
  EXPECT_EQ(destroy("p/x"),
            R"(can't get dataset to destroy "p/x": couldn't find dataset "p/x" in cache)");
  EXPECT_NE(destroy("."), "ok");

  // It is ZFS that is asked, so clones made since the scan count too.
  sim_.clone("p/a/b/c@s", "p/y");
  sim_.clone("p/a/b/c@s", "p/x");
  EXPECT_EQ(destroy("p/a"), R"(couldn't destroy "p/a" due to clones: )"
                            R"("p/a/b/c" has some clones ([p/x p/y]) when it shouldn't)");
  EXPECT_THAT(destroy("p/a/b/c@s"), HasSubstr(R"("p/a/b/c@s" has some clones ([p/x p/y]))"));
  EXPECT_EQ(sim_.requests(Request::kDestroy), 0);
}

TEST_F(Destroy, StopsAtWhatZfsRefuses) {
  sim_.mount("p/a/b");
  scan();
  EXPECT_EQ(destroy("p/a"),
            R"(couldn't destroy "p/a" and its children: stop destroying dataset on "p/a", cannot )"
            R"(destroy child: cannot destroy dataset "p/a/b": dataset is busy)");
  // Children go before parents, so p/a/b/c is already gone when the mounted p/a/b refuses.
  EXPECT_FALSE(sim_.exists("p/a/b/c"));
  expectCacheEqualsFreshScan();
}

TEST_F(Destroy, CopesWithWhatSomebodyElseDestroyed) {
  sim_.save_state("p/a", "s");
  sim_.snapshot("p/ab@s");
  scan();
  for (const char* name : {"p/a@s", "p/ab@s", "p/ab"}) sim_.destroy(name);
  EXPECT_EQ(destroy("p/a@s"), "ok");
  // The scan had recorded p/ab, which has since gone from the pool. That old record must not make
  // Create answer that the dataset already exists.
  EXPECT_EQ(outcome(zfs_->NewTransaction(ctx_).Create("p/ab", "", "on")), "ok");
  expectCacheEqualsFreshScan();
}

TEST_F(Destroy, DependenciesComeInAnOrderThatCanBeDestroyed) {
  for (const char* name : {"p/a@s", "p/a@t", "p/a/b/c@s", "p/ab@s"}) sim_.snapshot(name);
  sim_.clone("p/a@s", "p/clone");
  sim_.create("p/clone/d");
  sim_.snapshot("p/clone@u");
  sim_.clone("p/clone@u", "p/a/d/again");
  scan();

  EXPECT_EQ(dependencies("p/a@t"), Names{});
  // p/clone hangs on p/a@s, p/clone@u on p/clone, and p/a/d/again on p/clone@u, so they are listed
  // in reverse: a clone before its origin, a child or snapshot before its filesystem.
  EXPECT_EQ(dependencies("p/a@s"),
            (Names{"p/a/b/c@s", "p/clone/d", "p/a/d/again", "p/clone@u", "p/clone"}));
  for (const auto& name : dependencies("p/a")) {
    EXPECT_NO_THROW(sim_.destroy(name)) << name;
  }
  EXPECT_EQ(sim_.list(), (Names{"p", "p/a", "p/ab", "p/ab@s"}));
}

TEST_F(Destroy, DependenciesEndWhenTheyRunInACircle) {
  sim_.snapshot("p/ab@s");
  sim_.clone("p/ab@s", "p/ab/inner");
  // The promotion moves @s to p/ab/inner and makes p/ab its clone. Now p/ab depends on a snapshot
  // of its own child, so a walk that doesn't remember where it has been would not end.
  sim_.promote("p/ab/inner");
  scan();
  EXPECT_EQ(dependencies("p/ab"), (Names{"p/ab/inner@s", "p/ab/inner"}));
}

}  // namespace
}  // namespace vesk::zfs
