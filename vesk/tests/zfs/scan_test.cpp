/*
 * Checks how a scan turns pools into cached records: which datasets it lists, how it reads values
 * with their sources, what it does with odd ones, and how it carries old tags over to the newer
 * property. The tests prepare the simulator, scan, and compare the records' printed form; the log
 * shows whether a value was complained about. Faults injected into the simulator stand for pools
 * that vanish or can't be written.
 */
#include <nlohmann/json.hpp>

#include "vesk/tests/zfs/zfs_test.h"
#include "vesk/zfs/dataset_json.h"

namespace vesk::zfs {
namespace {

using Scan = ZfsTest;
constexpr char kLegacyTags[] = "org.vesk:bootfs-datasets";

TEST_F(Scan, ListsParentsFirstAndLeavesOutVolumesAndFaultedPools) {
  EXPECT_EQ(namesOf(scan().Datasets()), Names{});

  for (const char* name : {"bpool", "rpool/a/b", "sick/c"}) sim_.create(name);
  sim_.snapshot("rpool/a@s");
  sim_.create_volume("rpool/swap");
  sim_.snapshot("rpool/swap@s");
  sim_.set_pool("sick", "health", "FAULTED");
  // bpool comes last though it was created first and would sort first, so the list as a whole
  // isn't in alphabetical order. Within rpool, parents come before what is below them.
  EXPECT_EQ(namesOf(scan().Datasets()),
            (Names{"rpool", "rpool/a", "rpool/a/b", "rpool/a@s", "bpool"}));
}

TEST_F(Scan, PassesOverAPoolThatIsSuspendedOrJustExported) {
  for (const char* name : {"rpool", "usb/backup"}) sim_.create(name);
  for (const int error : {EAGAIN, ENOENT}) {
    // The fault stays for later requests too, so asking again doesn't bring the pool back within
    // the scan.
    sim_.fail({.kind = Request::kStats, .name = "usb", .and_later = true}, error);
    const auto zfs = Zfs::New(ctx_);
    ASSERT_EQ(outcome(zfs), "ok");
    EXPECT_EQ(namesOf(zfs->Datasets()), Names{"rpool"});
  }
}

TEST_F(Scan, ReadsTheValuesAndSourcesOfFilesystems) {
  sim_.create("p/os", {{"mountpoint", "/"},
                       {"canmount", "noauto"},
                       {kBootfsProp, "yes"},
                       {kLastUsedProp, "77"},
                       {kLastBootedKernelProp, "vmlinuz"},
                       {kBootfsDatasetsProp, "a,b"}});
  sim_.create("p/os/var", {{kBootfsProp, "no"}});
  sim_.mount("p/os/var");
  sim_.snapshot("p/os@s");
  sim_.clone("p/os@s", "p/clone", {{"mountpoint", "none"}});
  scan();

  // A value without a source in brackets is a default, as canmount here.
  EXPECT_EQ(cached("p"), "mountpoint=/p(inherited) canmount=on");
  EXPECT_EQ(cached("p/os"),
            "mountpoint=/(local) canmount=noauto(local) bootfs=true(local) used=77(local) "
            "kernel=vmlinuz(local) tags=a,b(local)");
  EXPECT_EQ(cached("p/os/var"),
            "mountpoint=/var(inherited) canmount=on mounted=true bootfs=false(local) "
            "used=77(inherited) kernel=vmlinuz(inherited) tags=a,b(inherited)");
  // Although p/os has a last-used of 77, its snapshot shows 1000, which is its creation time.
  EXPECT_EQ(cached("p/os@s"), "used=1000") << "a snapshot counts only what is set on itself";
  EXPECT_THAT(log_, Not(HasSubstr("WARNING")));

  // The JSON form leaves out the sources, and also bootfs, which is false here. The record of
  // p/clone below likewise has no Mounted entry because it isn't mounted.
  EXPECT_EQ(ToJSON(*zfs_->Find("p/os/var")).dump(),
            R"({"Name":"p/os/var","Mountpoint":"/var","CanMount":"on","Mounted":true,)"
            R"("LastUsed":77,"LastBootedKernel":"vmlinuz","BootfsDatasets":"a,b"})");
  EXPECT_EQ(ToJSON(*zfs_->Find("p/clone")).dump(),
            R"({"Name":"p/clone","Mountpoint":"none","CanMount":"on","Origin":"p/os@s"})");
}

TEST_F(Scan, MakesTheBestOfOddValues) {
  // On snapshots the text after the last colon is the source, so "a:b:inherited" reads as "a:b".
  // An empty source of a mountpoint counts as inherited, and a value without a colon is dropped
  // with a warning. Last-used and tags are ignored on snapshots. On filesystems "abc" is dropped,
  // while a number that is too large becomes the largest 64-bit integer; both cause a warning.
  const struct {
    std::string name, property, stored, read, warning{};
  } cases[] = {
      {"p@a", kSnapshotMountpointProp, "/home:local", "mountpoint=/home(local) used=1000"},
      {"p@b", kSnapshotMountpointProp, "a:b:inherited", "mountpoint=a:b(inherited) used=1000"},
      {"p@c", kSnapshotMountpointProp, "/srv:", "mountpoint=/srv(inherited) used=1000"},
      {"p@d", kSnapshotMountpointProp, "/srv", "used=1000", "isn't a 'value:source' format"},
      {"p@e", kSnapshotCanMountProp, "on:default", "canmount=on used=1000"},
      {"p@f", kLastUsedProp, "5:local", "used=1000"},
      {"p@g", kBootfsDatasetsProp, "os:local", "used=1000"},
      {"p/h", kLastUsedProp, "abc", "mountpoint=/p/h(inherited) canmount=on", "isn't an int"},
      {"p/i", kLastUsedProp, "99999999999999999999",
       "mountpoint=/p/i(inherited) canmount=on used=9223372036854775807", "isn't an int"},
  };
  sim_.create("p");
  for (const auto& [name, property, stored, read, warning] : cases) {
    name.contains('@') ? sim_.snapshot(name) : sim_.create(name);
    sim_.set(name, property, stored);
    // The cases share one log, so a warning from the case before would count for this one.
    log_.clear();
    scan();
    EXPECT_EQ(cached(name), read);
    EXPECT_EQ(log_.contains("WARNING"), !warning.empty()) << name;
    EXPECT_THAT(log_, HasSubstr(warning));
    sim_.destroy(name);
  }
}

TEST_F(Scan, RemovesTheAlternateRootAndNothingElse) {
  // Under the alternate root /mnt, a mountpoint /home is reported as /mnt/home and must read as
  // /home again. The prefix may come off just once, since /mnt itself is reported as /mnt/mnt.
  // /mntx merely starts with the same letters, and none and legacy aren't paths.
  for (const char* mountpoint : {"/", "/home", "/mnt", "/mnt/x", "/mntx", "none", "legacy"}) {
    sim_.create("p/a", {{"mountpoint", mountpoint}});
    for (const char* altroot : {"", "/", "/mnt", "/mnt/"}) {
      sim_.set_pool("p", "altroot", altroot);
      EXPECT_EQ(scan().Find("p/a")->Mountpoint, mountpoint) << "under " << altroot;
    }
    sim_.destroy("p/a");
  }
}

TEST_F(Scan, MigratesTheLegacyTagsOfUserDatasets) {
  sim_.create("p/USERDATA/old", {{kLegacyTags, "os_a"}});
  sim_.create("p/USERDATA/old/heir");
  // Has its own legacy value, which must win over the one from its parent.
  sim_.create("p/USERDATA/old/own", {{kLegacyTags, "os_b"}});
  // The newer property is already set here, so the legacy value must not replace it.
  sim_.create("p/USERDATA/untagged", {{kLegacyTags, "os_a"}, {kBootfsDatasetsProp, ""}});
  sim_.create("p/USERDATA/untagged/heir");
  sim_.create("p/USERDATA/stranger");
  // Carries the legacy tag but isn't below USERDATA, so nothing is copied.
  sim_.create("p/elsewhere", {{kLegacyTags, "os_a"}});
  sim_.snapshot("p/USERDATA/old@s");
  scan();

  const struct {
    std::string name, stored;
    bool is_user_dataset;
  } cases[] = {{"p/USERDATA/old", "os_a", true},
               {"p/USERDATA/old/heir", "os_a", true},
               {"p/USERDATA/old/own", "os_b", true},
               {"p/USERDATA/untagged", "", true},
               {"p/USERDATA/untagged/heir", "", true},
               {"p/USERDATA/stranger", "-", false},
               {"p/elsewhere", "-", false}};
  for (const auto& [name, stored, is_user_dataset] : cases) {
    // Read from the pool and not from the cache, which shows that the scan really wrote the tags.
    // "-" means that the property isn't set.
    EXPECT_EQ(sim_.get(name, kBootfsDatasetsProp).value, stored) << name;
    EXPECT_EQ(zfs_->Find(name)->IsUserDataset().value(), is_user_dataset) << name;
  }
  EXPECT_EQ(outcome(zfs_->Find("p/USERDATA/old@s")->IsUserDataset()),
            R"(IsUserDataset called on snapshot "p/USERDATA/old@s".)");
  expectCacheEqualsFreshScan();
}

TEST_F(Scan, UsesLegacyTagsThatItCannotCopy) {
  sim_.create("p/USERDATA/old", {{kLegacyTags, "os_a"}});
  sim_.fail({.kind = Request::kSet}, EROFS);
  // The copy fails as on a read-only pool, but the record still gets the old value, so the dataset
  // keeps its tags for this run.
  EXPECT_EQ(scan().Find("p/USERDATA/old")->BootfsDatasets, "os_a");
  EXPECT_THAT(log_, HasSubstr("can't transition bootfsdataset property, ignoring: "));
}

TEST_F(Scan, LeavesOldRecordsToTheirHoldersAndSeesWhatOthersDid) {
  sim_.create("p/a");
  const auto old = scan().Find("p/a");
  sim_.mount("p/a");
  ASSERT_EQ(outcome(zfs_->Refresh(ctx_)), "ok");
  // Refresh builds new records and doesn't touch those already handed out, so a holder keeps a
  // consistent but older view.
  EXPECT_FALSE(old->Mounted);
  EXPECT_TRUE(zfs_->Find("p/a")->Mounted);
}

TEST_F(Scan, FreeSpaceIsThatOfNow) {
  sim_.create("p");
  scan();
  // Set after the scan, so the 65 expected below, 100 less 35, can't come from anything the scan
  // remembered.
  sim_.set_capacity("p", 35);
  EXPECT_EQ(zfs_->GetPoolFreeSpace("p").value(), 65);
  EXPECT_EQ(outcome(zfs_->GetPoolFreeSpace("q")), "Couldn't open pool q: no such pool");
}

}  // namespace
}  // namespace vesk::zfs
