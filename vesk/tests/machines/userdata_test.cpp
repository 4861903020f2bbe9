/*
 * Checks how home datasets are made, moved and dissociated from a state, with ZFS simulated by sim
 * but with real directories, owners and links. A test acts through machines and then reads
 * properties back from sim, or looks for files on disk. After creating, tagging or destroying
 * datasets directly in sim, it calls Refresh or boot before it goes on with machines. The failure
 * cases also require that a failed call can be repeated or leaves nothing changed.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vesk/machines/home_directory.h"
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::StartsWith;

// Writes a file with some content, making the directories above it as needed, so that a test can
// tell later whether its place was emptied.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "precious";
}

class Homes : public RunningSystem {
 protected:
  bool mounted(const std::string& name) const { return sim.get(name, "mounted").value == "yes"; }
};

TEST_F(Homes, AreMadeTaggedAndMounted) {
  EXPECT_THAT(alice, MatchesRegex("rpool/USERDATA/alice_[a-z0-9]{6}"));
  EXPECT_EQ(sim.get("rpool/USERDATA", "canmount").value, "off");
  EXPECT_EQ(tags(alice), kA);
  EXPECT_NE(model().current->Users.at("alice")->LastUsed(), kZeroTime);
  EXPECT_TRUE(mounted(alice));

  // A home directory that does not exist yet must not keep the dataset from being mounted.
  must(machines->CreateUserData(ctx, "bob", "/no/such/directory"));
  EXPECT_TRUE(mounted(homeOf("bob")));
}

TEST_F(Homes, ThatDoNotMountFailTheCallUntilTheyDo) {
  sim.fail({.kind = zfs_sim::Request::kMount});
  EXPECT_THAT(outcome(machines->CreateUserData(ctx, "bob", "/home/bob")),
              StartsWith("Couldn't mount /home/bob: "));
  // The failed call leaves the dataset behind, tagged but not mounted. The same call made again
  // has to mount it.
  const std::string bob = homeOf("bob");
  EXPECT_EQ(tags(bob), kA);
  EXPECT_FALSE(mounted(bob));
  must(machines->CreateUserData(ctx, "bob", "/home/bob"));
  EXPECT_TRUE(mounted(bob));

  // Here ZFS mounts it at its new place first, and then the move mounts it again.
  ASSERT_EQ(chown("/home/bob", 1001, 1001), 0);
  sim.fail({.nth = 2, .kind = zfs_sim::Request::kMount});
  EXPECT_THAT(outcome(machines->ChangeHomeOnUserData(ctx, "/home/bob", "/home/robert")),
              StartsWith("Couldn't mount /home/robert: "));
  EXPECT_FALSE(mounted(bob));
  // The repeated move names the old path, so the failed one must have left the home where it can
  // still be found under /home/bob.
  must(machines->ChangeHomeOnUserData(ctx, "/home/bob", "/home/robert"));
  EXPECT_TRUE(mounted(bob));
  EXPECT_EQ(sim.get(bob, "mountpoint").value, "/home/robert");
}

TEST_F(Homes, GoWhereOthersAreOrWhereThereIsAPlaceForThem) {
  sim.create("tank/UserData", {{"canmount", "off"}});
  sim.create("userdata", {{"canmount", "off"}});
  // Another system is booted, yet bob's home goes beside alice's in rpool/USERDATA, although
  // tank/UserData exists by now.
  boot(install("os_b"));
  EXPECT_THAT(addUser("bob"), StartsWith("rpool/USERDATA/bob_"));

  const std::string bob = homeOf("bob");
  sim.unmount(bob);
  // The homes come before their parent, as ZFS does not destroy a dataset that still has children.
  // With no homes left to follow, the next one goes to tank/UserData and not to the pool that is
  // itself called userdata.
  for (const auto& name : Names{alice, bob, "rpool/USERDATA"}) sim.destroy(name);
  boot(kA);
  EXPECT_THAT(addUser("bob"), StartsWith("tank/UserData/bob_"));
}

TEST_F(Homes, AreMadeWholeOrNotAtAll) {
  fs::create_directories("/home/bob");
  expectAllOrNothing(zfs_sim::Request::kCreate, [&](const Context& c) {
    return machines->CreateUserData(c, "bob", "/home/bob");
  });
}

TEST_F(Homes, BadInputChangesNothing) {
  const std::string bob = addUser("bob");
  const std::string before = sim.dump();
  // The explicit length keeps the null byte and what follows it in the string. Without it the name
  // would end at "a", which is valid. The home path below does the same.
  for (const auto& user : Names{"", "alice_x/y", "a@b", {"a\0b", 3}}) {
    EXPECT_THAT(outcome(machines->CreateUserData(ctx, user, "/home/x")),
                StartsWith("Needs a valid user name"));
    EXPECT_FALSE(machines->DissociateUser(ctx, user, true));
  }
  for (const auto& home :
       Names{"", "home/x", "none", "legacy", "/", "//", "/home/..", {"/x\0y", 4}}) {
    EXPECT_THAT(outcome(machines->CreateUserData(ctx, "alice", home)),
                StartsWith("Needs a valid home path"));
    EXPECT_FALSE(machines->ChangeHomeOnUserData(ctx, "/home/alice", home)) << home;
  }
  EXPECT_EQ(outcome(machines->CreateUserData(ctx, "alice", "/home/bob")),
            R"("/home/bob" is already associated to ")" + bob +
                R"(", which is for a different user name ("bob") than "alice")");
  EXPECT_EQ(outcome(machines->ChangeHomeOnUserData(ctx, "/home/x", "/home/y")),
            R"(didn't find any existing dataset matching "/home/x")");
  EXPECT_EQ(outcome(machines->DissociateUser(ctx, "eve", true)),
            R"(user "eve" not found on current state)");
  // One comparison at the end covers all the refused calls above.
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Homes, MoveWithTheirFilesAndOwner) {
  touch("/home/alice/letter");
  // User and group differ, so that mixing them up would show.
  ASSERT_EQ(chown("/home/alice", 1000, 1001), 0);
  // The target must not exist, so that the move itself has to make the directory whose owner is
  // checked below.
  fs::remove_all("/home/moved");
  const Names datasets = sim.list();

  must(machines->ChangeHomeOnUserData(ctx, "/home/alice", "/home/moved"));
  EXPECT_TRUE(fs::exists("/home/moved/letter"));
  // With the dataset unmounted, stat sees the directory underneath the mount point, which has to
  // have the owner of the home too.
  sim.unmount(alice);
  struct stat beneath{};
  ASSERT_EQ(stat("/home/moved", &beneath), 0);
  EXPECT_EQ(std::pair(beneath.st_uid, beneath.st_gid), std::pair(1000U, 1001U));

  // Adding a user who has a home moves it, and removes no directory.
  must(machines->CreateUserData(ctx, "alice", "/home/again"));
  EXPECT_EQ(sim.get(alice, "mountpoint").value, "/home/again");
  EXPECT_TRUE(fs::exists("/home/moved"));
  EXPECT_EQ(sim.list(), datasets);
}

TEST_F(Homes, ThatAnotherStateUsesAreNeitherEmptiedNorUnmounted) {
  touch("/home/alice/letter");
  // The first entry merely ends in the name of the current state. Only the entry that matches as a
  // whole may go, which a search for the bare text would get wrong.
  sim.set(alice, zfs::kBootfsDatasetsProp, "x" + kA + "," + kA + ",z");
  must(machines->Refresh(ctx));
  must(machines->DissociateUser(ctx, "alice", true));
  EXPECT_EQ(tags(alice), "x" + kA + ",z");
  EXPECT_EQ(sim.get(alice, "canmount").value, "noauto");
  EXPECT_TRUE(fs::exists("/home/alice/letter"));
}

TEST_F(Homes, AreEmptiedWithoutFollowingLinksAndThenUnmounted) {
  sim.create(alice + "/child");
  fs::create_directories("/home/alice/child");
  sim.mount_with_files(alice + "/child");
  must(machines->Refresh(ctx));
  // One file lies in a hidden directory, one in the child dataset, and one outside the home, where
  // only links lead to it.
  for (const char* file : {"/home/alice/.a/b/c", "/home/alice/child/d", "/tmp/outside/e"})
    touch(file);
  fs::create_directory_symlink("/tmp/outside", "/home/alice/link");
  fs::create_directory_symlink("/tmp/outside", "/home/alice/.a/link");

  must(machines->DissociateUser(ctx, "alice", true));
  EXPECT_THAT(model().current->Users, IsEmpty());
  EXPECT_FALSE(mounted(alice));
  EXPECT_TRUE(fs::exists("/tmp/outside/e"));

  // The dissociation has unmounted the home, so it is mounted elsewhere to look inside.
  sim.mount_with_files(alice, "/mnt");
  sim.mount_with_files(alice + "/child", "/mnt/child");
  // The one entry left is the directory on which the child is mounted. The iterator also descends
  // into it, so the count shows that the child was emptied too.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator("/mnt"), {}), 1);
  must(machines->Refresh(ctx));
}

TEST_F(Homes, AreEmptiedOfNothingThatIsOnlyMountedInThem) {
  const Names directories = {"/home/alice/media/disk", "/home/alice/child"};
  for (const auto& directory : directories) fs::create_directories(directory);
  touch("/home/alice/media/letter");
  touch("/tmp/disk/photo");
  // The bind mount makes the photo appear inside the home though it is stored outside. Emptying
  // must stop at such a boundary.
  ASSERT_EQ(mount("/tmp/disk", directories[0].c_str(), nullptr, MS_BIND, nullptr), 0);
  // Another dataset, where one of the home's own would be.
  sim.create(alice + "/child");
  sim.create("rpool/shared", {{"mountpoint", directories[1]}});
  must(machines->Refresh(ctx));
  sim.mount_with_files("rpool/shared");
  // Written only after the mount, so that the file lands in rpool/shared and not in the home's own
  // directory.
  touch("/home/alice/child/accounts");

  must(machines->DissociateUser(ctx, "alice", true));
  EXPECT_FALSE(fs::exists("/home/alice/media/letter"));
  EXPECT_TRUE(fs::exists("/tmp/disk/photo"));
  EXPECT_TRUE(fs::exists("/home/alice/child/accounts"));
  // This succeeds only if the dissociation has left the bind mount in place, and it clears it away
  // as well.
  EXPECT_EQ(umount(directories[0].c_str()), 0);
}

TEST_F(Homes, KeepTheirFilesWhenTheDissociationIsUndone) {
  touch("/home/alice/letter");
  expectAllOrNothing(zfs_sim::Request::kSet, [&](const Context& c) {
    // Stands inside the callback, so it runs ahead of each attempt. Had an attempt that was undone
    // already deleted the letter, the next one would fail here.
    EXPECT_TRUE(fs::exists("/home/alice/letter"));
    return machines->DissociateUser(c, "alice", true);
  });
}

TEST_F(Homes, OfAnotherStateAreNotEmptiedInTheirPlace) {
  save("s1");
  boot(kA + "@s1", kRevert, "os_b");
  const std::string clone = model().booted->Users.at("alice")->ID;
  // /home/alice now shows the clone that belongs to the booted state, so the letter is stored
  // there. Dissociating alice from the current state must not touch what another state has mounted
  // at the same path.
  touch("/home/alice/letter");
  must(machines->DissociateUser(ctx, "alice", true));
  EXPECT_TRUE(fs::exists("/home/alice/letter"));
  EXPECT_TRUE(mounted(clone));
}

TEST_F(Homes, ThatAreNoPlainDirectoryAreNotEmptied) {
  touch("/tmp/real/home/letter");
  fs::create_directory_symlink("/tmp/real", "/tmp/link");
  // Makes the relative path in the list name a directory that does exist, so that it is refused
  // for being relative and not for being absent.
  fs::current_path("/tmp");
  // The link comes plain, with a trailing slash that would make the system follow it, and in the
  // middle of a path.
  for (const char* path : {"/tmp/link", "/tmp/link/", "/tmp/link/home", "real/home"}) {
    // Cleared each time, so that every path has to produce its own message.
    requester.received.clear();
    emptyHome(ctx, path);
    EXPECT_THAT(requester.received, HasSubstr("couldn't list")) << path;
  }
  EXPECT_TRUE(fs::exists("/tmp/real/home/letter"));
}

}  // namespace
}  // namespace vesk::machines
