/*
 * Checks the adapter over the ZFS library against simulated datasets: where property values come
 * from, which error a thread sees, the identifiers it generates, and what is reported when ZFS is
 * absent. Apart from the last, the tests use the fixture's simulator and open their datasets or
 * pools through an adapter of their own.
 */
#include "vesk/zfs/libzfs/adapter.h"

#include <filesystem>
#include <set>
#include <thread>

#include "vesk/tests/zfs/zfs_test.h"

namespace vesk::zfs {
namespace {

using AdapterTest = ZfsTest;
using libzfs::Prop;
using libzfs::Property;

TEST_F(AdapterTest, GivesValuesWithTheirSources) {
  sim_.create("p/a", {{"mountpoint", "/srv"}, {"x:own", "1"}});
  sim_.create("p/a/b");
  sim_.receive("p/a/b", "x:sent", "2");
  libzfs::Adapter adapter;
  const auto parent = adapter.DatasetOpen("p/a").value();
  const auto child = adapter.DatasetOpen("p/a/b").value();

  EXPECT_EQ(parent->GetUserProperty("x:own").value(), (Property{"1", "local"}));
  // An inherited user property names the dataset it comes from, whereas the mountpoint below just
  // says "inherited" and has the child's own name appended to "/srv".
  EXPECT_EQ(child->GetUserProperty("x:own").value(), (Property{"1", "p/a"}));
  EXPECT_EQ(child->GetUserProperty("x:sent").value(), (Property{"2", "received"}));
  EXPECT_EQ(child->GetUserProperty("x:unset").value(), (Property{"-", "none"}));
  EXPECT_EQ(child->GetProperty(Prop::kMountpoint), (Property{"/srv/b", "inherited"}));
  EXPECT_EQ(child->GetProperty(Prop::kCanMount), (Property{"on", "default"}));
  // The dataset is not a clone, so it has no origin and the property is empty.
  EXPECT_EQ(child->GetProperty(Prop::kOrigin), Property{});
}

// The library keeps one last error for the whole process.
TEST_F(AdapterTest, EachThreadGetsItsOwnError) {
  sim_.create("p");
  libzfs::Adapter adapter;
  const auto repeat = [](auto call, const char* expected) {
    // The thread holds a copy of the call, which itself refers to the adapter.
    return std::jthread([=] {
      for (int i = 0; i < 2000; ++i) ASSERT_EQ(outcome(call()), expected);
    });
  };
  // Three different failures run side by side, so an error taken from another thread would show as
  // the wrong text. The threads are joined as the array goes, before the adapter declared above
  // it.
  const std::jthread threads[] = {
      repeat([&] { return adapter.DatasetOpen("p/none"); }, "dataset does not exist"),
      repeat([&] { return adapter.PoolOpen("q"); }, "no such pool"),
      repeat([&] { return adapter.DatasetOpen("p").value()->Promote(); },
             "not a cloned filesystem"),
  };
}

TEST_F(AdapterTest, MakesIdentifiersFromTheWholeAlphabet) {
  libzfs::Adapter adapter;
  EXPECT_EQ(adapter.GenerateID(0), "");
  EXPECT_NE(adapter.GenerateID(12), adapter.GenerateID(12));
  const auto many = adapter.GenerateID(10'000);
  // With 10,000 characters drawn from 36, one missing by chance is practically impossible. The set
  // also sorts them, digits before letters.
  const std::set<char> seen(many.begin(), many.end());
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "0123456789abcdefghijklmnopqrstuvwxyz");
}

TEST(AdapterDeathTest, SaysSoWhenTheMachineHasNoZfs) {
  // Only a new process has yet to open the library.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto scan_without_zfs = [] {
    std::error_code none;
    // The error code keeps rename from throwing if the directory is not there.
    std::filesystem::rename("/run/zfs-sim", "/run/zfs-sim.away", none);
    const auto message = outcome(Zfs::New({}));
    // Put back before Fatal ends the process, as the directory is shared with the other tests.
    std::filesystem::rename("/run/zfs-sim.away", "/run/zfs-sim", none);
    Fatal(message);
  };
  EXPECT_DEATH(
      scan_without_zfs(),
      "can't list datasets: couldn't open the ZFS library: The ZFS modules are not loaded");
}

}  // namespace
}  // namespace vesk::zfs
