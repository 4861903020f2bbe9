// What the daemon writes as root: source lists, created files, copies in homes, and logs.

#include <fcntl.h>
#include <giomm/init.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <thread>

#include "upgrader/daemon/apt/source_lists.h"
#include "upgrader/daemon/dry_run_record.h"
#include "upgrader/daemon/file_system_check.h"
#include "upgrader/daemon/files/copy_file.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/logger.h"
#include "upgrader/daemon/release_move.h"

namespace upgrader::daemon {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The account has to exist where the tests run: EachHomeGetsACopyOfItsOwn gives this home to root
// and still expects the copy to belong to 1000.
constexpr uid_t kAlice = 1000;
constexpr const char* kStateFolder = "/var/lib/tirel-os-upgrader";
constexpr const char* kMoveNote = "/var/lib/tirel-os-upgrader/release-move";
constexpr const char* kRecord = "/var/lib/tirel-os-upgrader/dry-run";
constexpr uid_t kBob = 1001;

// Writes in place: an existing file keeps its owner, mode and hard links, and a link is followed.
// A new file gets 666 less the mask, which is the 644 of most expectations.
void put(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

/// "UID:GID MODE CONTENT".
std::string describe(const fs::path& path) {
  // lstat describes a link itself, so a link put in place of a file shows up as a difference.
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  std::ostringstream text;
  text << status.st_uid << ':' << status.st_gid << ' ' << std::oct << (status.st_mode & ALLPERMS);
  // Content is read from regular files alone, so links and devices are described without being
  // opened.
  if (S_ISREG(status.st_mode)) text << ' ' << std::ifstream(path).rdbuf();
  return text.str();
}

/// A run's way of rewriting a list.
void save(const std::string& path, const std::string& content) {
  files::replace_file(path, content, "save");
}

// The map sorts by path, so two snapshots compare equal whatever order the directory gives. Linked
// folders are not entered, and the folder itself is not in the map, which is why some tests
// describe it separately.
std::map<std::string, std::string> describe_all(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    all[entry.path()] = describe(entry);
  }
  return all;
}

/// Each test has these folders to itself, empty.
class Files : public testing::Test {
 protected:
  static constexpr std::array kFolders = {"/etc/apt", "/home", "/var/log", "/var/lib", "/mnt"};

  void SetUp() override {
    // This has to come before the first mount: the tests cover system folders and write there as
    // root.
    ASSERT_TRUE(fs::exists("/run/sandbox")) << "only for the sandbox";
    Gio::init();
    for (const auto* folder : kFolders) {
      // The small size is what lets fill_disk use up the space quickly.
      ASSERT_EQ(mount("tmpfs", folder, "tmpfs", 0, "size=1m,mode=755"), 0);
      // Noted after the mount has succeeded, so that TearDown, which also runs when SetUp fails
      // halfway, detaches just what was mounted.
      mounted_.push_back(folder);
    }
  }

  void TearDown() override {
    // Goes in the order of the list, so a mount that covers others has to stand before them.
    // MNT_DETACH works even while something still uses the folder.
    for (const auto* folder : mounted_) umount2(folder, MNT_DETACH);
  }

  static void fill_disk(const fs::path& folder) {
    // 2 MiB do not fit into 1 MiB. The stream reports no error by itself, and what did fit stays
    // and fills the disk.
    put(folder / "ballast", std::string(2 << 20, 'x'));
  }

  static void make_home(const std::string& name, uid_t owner) {
    fs::create_directory("/home/" + name);
    ASSERT_EQ(chown(("/home/" + name).c_str(), owner, owner), 0);
  }

  /// Copies a file that says "new", and returns the minor errors.
  static std::vector<std::string> copy_to(const std::string& destination, bool overwrite) {
    put("/mnt/source", "new");
    // The set-user-ID bit shows a difference: a plain copy keeps it and has mode 4750, while a
    // copy in a home has 750.
    chmod("/mnt/source", 04750);
    std::vector<std::string> errors;
    // Minor errors go to the callback and the copying goes on. Others are thrown through this
    // helper to the test.
    files::copy_file("/mnt/source", destination, overwrite,
                     [&](const Glib::Error& error) { errors.push_back(error.what()); });
    return errors;
  }

  std::vector<const char*> mounted_;
};

TEST_F(Files, ADryRunTakesAwayWhatItMadeAndNothingThatSomebodyChangedSince) {
  const std::string suffix = dry_run::kSimulationSuffix;
  fs::create_directories("/mnt/kept");
  fs::create_directories("/mnt/shared");
  dry_run::Record record;
  for (const auto* path :
       {"/mnt/kept/a", "/mnt/new/deeper/b", "/mnt/shared/c", "/mnt/used/d", "/mnt/again/e"}) {
    // Five files with five fates. a goes and its older folder stays, b goes with both folders made
    // for it, and c is changed below. d goes, but its folder then holds another file, and e has
    // vanished with its folder.
    record.create_file(path + suffix, "dry");
  }
  put("/mnt/shared/c" + suffix, "theirs");
  put("/mnt/used/theirs", "theirs");
  // A folder of the same name that somebody made after the check's had gone.
  fs::remove_all("/mnt/again");
  // Empty and of the recorded name, yet it has to stay, so the name alone may not decide.
  fs::create_directory("/mnt/again");

  std::vector<std::string> errors;
  // Starts from the record on disk, as a later run would, and not from the object above.
  dry_run::Record::left_over().undo([&](const auto& error) { errors.push_back(error.what()); });
  EXPECT_THAT(errors, ElementsAre("/mnt/shared/c" + suffix +
                                  " has changed since a check made it, and is left as it is"));
  EXPECT_EQ(describe_all("/mnt"),
            (std::map<std::string, std::string>{{"/mnt/again", "0:0 755"},
                                                {"/mnt/kept", "0:0 755"},
                                                {"/mnt/shared", "0:0 755"},
                                                {"/mnt/shared/c" + suffix, "0:0 644 theirs"},
                                                {"/mnt/used", "0:0 755"},
                                                {"/mnt/used/theirs", "0:0 644 theirs"}}));
  // A changed file is reported once and then counts as settled, so the record goes in spite of the
  // error. The next test has the other case.
  EXPECT_FALSE(fs::exists(kRecord));
}

TEST_F(Files, WhatCouldNotBeUndoneStaysOnRecordUntilItIs) {
  const std::string made = "/mnt/folder/a" + std::string(dry_run::kSimulationSuffix);
  dry_run::Record record;
  record.create_file(made, "dry");
  // A file that is a mount point cannot be unlinked, not even by root, so the undo fails with
  // "busy".
  ASSERT_EQ(mount(made.c_str(), made.c_str(), nullptr, MS_BIND, nullptr), 0);
  std::vector<std::string> errors;
  record.undo([&](const auto& error) { errors.push_back(error.what()); });
  EXPECT_THAT(errors, ElementsAre(HasSubstr("Device or resource busy")));
  ASSERT_EQ(umount2(made.c_str(), MNT_DETACH), 0);

  // This works from the record on disk, so the failed undo must have kept its entry. The folder
  // made for the file goes as well.
  dry_run::Record::left_over().undo([](const auto& error) { ADD_FAILURE() << error.what(); });
  EXPECT_THAT(describe_all("/mnt"), IsEmpty());
  EXPECT_FALSE(fs::exists(kRecord));
}

TEST_F(Files, TheRecordIsRootsAloneWhateverTheMask) {
  fs::create_directories(kStateFolder);
  // The worst start: the folder exists and is open to all users, and a mask of 0 takes no bits
  // from new files. The modes must therefore be set explicitly.
  chmod(kStateFolder, 0777);
  const auto mask = umask(0);
  const auto name = "/mnt/a b\n" + std::string(dry_run::kSimulationSuffix);
  dry_run::Record().create_file(name, "dry");
  umask(mask);
  EXPECT_EQ(describe(kStateFolder), "0:0 755");
  // The space and the newline are escaped, as a plain one would split the entry into more fields
  // or lines.
  EXPECT_THAT(describe(kRecord), testing::StartsWith("0:0 644 file /mnt/a\\040b\\n_tirel"));
  // Any name survives the record, and a name is no proof.
  put(name, "theirs");
  dry_run::Record::left_over().undo([](const auto&) {});
  // The 666 comes from creating the file under the mask 0. put kept that mode and changed the
  // content, which is enough for the undo to leave the file.
  EXPECT_EQ(describe(name), "0:0 666 theirs");
}

TEST_F(Files, SourceListsAreRewrittenWithTheirOwnersAndRestoredExactly) {
  // Each list tests something else. The first lacks its last newline and gets one when rewritten.
  // The second ends in "list" without a dot and counts, and its switched-off source gets the new
  // name but stays off. same.list has nothing to change, and other.sources is not a list of this
  // format.
  put("/etc/apt/sources.list", "deb http://mirror.example/x old main");
  put("/etc/apt/sources.list.d/nodotlist", "# deb http://a/x old main\n\n");
  put("/etc/apt/sources.list.d/same.list", "deb https://packages.tirel.example/apps any main");
  put("/etc/apt/sources.list.d/other.sources", "deb http://b/x old main\n");
  const auto* secret = "/etc/apt/sources.list.d/secret.list";
  // Its suite is not the old codename and its location is not an accepted one, so it is switched
  // off. In the report the login is cut at the last "@" before the path: "me:p@ss@c/x@y" becomes
  // "c/x@y".
  put(secret, "deb https://me:p@ss@c/x@y any one two # Note\n");
  // Both calls give 0 or -1, so the sum is 0 just when both succeeded.
  ASSERT_EQ(chown(secret, kAlice, kBob) + chmod(secret, 0640), 0);
  const auto before = describe_all("/etc/apt");

  dry_run::Record record;
  const auto keep = [&](const std::string& path, const std::string& content) {
    record.replace_list(path, content);
  };
  // With an unknown old codename nothing happens at all, and even the foreign source stays on.
  EXPECT_THAT(apt::process_repos({""}, "new", keep), IsEmpty());
  const auto predicted = apt::simulate_process_repos("old", "new");
  EXPECT_THAT(predicted, ElementsAre("deb https://c/x@y any one,two"));
  EXPECT_EQ(describe_all("/etc/apt"), before);

  // The real rewriting has to report exactly what the simulation foretold, as both start from the
  // same lists.
  EXPECT_EQ(apt::process_repos({"old"}, "new", keep), predicted);
  auto expected = before;
  for (const auto& [path, now] : std::map<std::string, std::string>{
           {"/etc/apt/sources.list", "0:0 644 deb http://mirror.example/x new main\n"},
           {"/etc/apt/sources.list.d/nodotlist", "0:0 644 # deb http://a/x new main\n\n"},
           {secret, "1000:1001 640 # deb https://me:p@ss@c/x@y any one two # Note\n"}}) {
    // The old description moves to the copy and the new one takes its place. So the copy must have
    // the owner and mode of the list too: for the secret one 1000:1001 and 640, or its login would
    // be open to others.
    expected[path + ".upgrade_simulate"] = std::exchange(expected[path], now);
  }
  EXPECT_EQ(describe_all("/etc/apt"), expected);

  dry_run::Record::left_over().undo([](const auto& error) { ADD_FAILURE() << error.what(); });
  EXPECT_EQ(describe_all("/etc/apt"), before);
}

TEST_F(Files, AListThatSomebodyChangedOrACopyThatNoCheckMadeIsLeftAsItIs) {
  put("/etc/apt/sources.list", "deb http://a/x old main\n");
  put("/etc/apt/sources.list.d/b.list", "deb http://a/x old main\n");
  put("/etc/apt/sources.list.d/c.list", "deb http://a/x old main\n");
  dry_run::Record record;
  apt::process_repos({"old"}, "new", [&](const std::string& path, const std::string& content) {
    // c.list is neither rewritten nor recorded, so the undo knows nothing of the copy that is put
    // beside it below.
    if (!path.ends_with("c.list")) record.replace_list(path, content);
  });
  // Changed after the rewrite: restoring the old list would lose this text, so the undo keeps both
  // and names the copy in its error.
  put("/etc/apt/sources.list.d/b.list", "the administrator's\n");
  // As a kill between the copy and the rewrite leaves it.
  put("/etc/apt/sources.list.d/c.list.upgrade_simulate", "deb http://a/x old main\n");
  put("/etc/apt/sources.list.d/d.list.upgrade_simulate", "the administrator's own\n");
  const auto left = describe_all("/etc/apt/sources.list.d");

  std::vector<std::string> errors;
  dry_run::Record::left_over().undo([&](const auto& error) { errors.push_back(error.what()); });
  // One error, for b.list. The copies of c.list and d.list are not on record, so they are neither
  // removed nor reported.
  EXPECT_THAT(errors, ElementsAre("/etc/apt/sources.list.d/b.list has changed since a check "
                                  "rewrote it, and is left as it is. The list from before the "
                                  "check is /etc/apt/sources.list.d/b.list.upgrade_simulate"));
  EXPECT_EQ(describe("/etc/apt/sources.list"), "0:0 644 deb http://a/x old main\n");
  EXPECT_EQ(describe_all("/etc/apt/sources.list.d"), left);

  put("/etc/apt/sources.list.d/c.list", "deb http://a/x old main\n");
  // A copy under that name exists already, and it must come through the refusal unchanged.
  EXPECT_THROW(dry_run::Record().replace_list("/etc/apt/sources.list.d/d.list", "new"),
               Glib::Error);
  EXPECT_EQ(describe_all("/etc/apt/sources.list.d"), left);
}

TEST_F(Files, ListsMoveFromEveryReleaseThatTheyMayName) {
  put("/etc/apt/sources.list", "deb http://a/x ulmar main\n# deb http://a/x vendal-updates main\n");
  put("/etc/apt/sources.list.d/b.list", "deb http://packages.tirel.example/apps vendal main\n");
  // A move that stopped halfway can leave lists on different releases, so one pass has to take
  // both names to the new one. Suffixes such as "-updates" stay, and so does the "#" of a
  // switched-off source.
  apt::process_repos({"ulmar", "vendal"}, "wessel", save);
  EXPECT_EQ(describe("/etc/apt/sources.list"),
            "0:0 644 deb http://a/x wessel main\n# deb http://a/x wessel-updates main\n");
  EXPECT_EQ(describe("/etc/apt/sources.list.d/b.list"),
            "0:0 644 deb http://packages.tirel.example/apps wessel main\n");
}

TEST_F(Files, WithoutItsDirectoryOrOnAFullDiskNoListChanges) {
  put("/etc/apt/sources.list", "deb http://a/x old main\n");
  put("/etc/apt/sources.list.save", "from the last upgrade");
  auto before = describe_all("/etc/apt");
  // The missing directory has to be noticed before sources.list is rewritten, or the lists would
  // be left half moved. The backup from the last upgrade must not be replaced either.
  EXPECT_THROW(apt::process_repos({"old"}, "new", save), Glib::Error);
  EXPECT_EQ(describe_all("/etc/apt"), before);

  fs::create_directory("/etc/apt/sources.list.d");
  fill_disk("/etc/apt");
  before = describe_all("/etc/apt");
  // The new content cannot be stored, so the old list may not be truncated or removed before the
  // new one is complete.
  EXPECT_THROW(apt::process_repos({"old"}, "new", save), Glib::Error);
  EXPECT_THROW(files::create_file("/etc/apt/sources.list", "other"), Glib::Error);
  // Compared with == and not EXPECT_EQ, which would print the whole ballast on a failure.
  EXPECT_TRUE(describe_all("/etc/apt") == before);

  fs::remove("/etc/apt/ballast");
  apt::process_repos({"old"}, "new", save);
  // Once the rewriting succeeds, the older backup gives way to the list as it was just before.
  EXPECT_EQ(describe("/etc/apt/sources.list.save"), "0:0 644 deb http://a/x old main\n");
}

TEST_F(Files, AListIsWholeAtEveryMomentOfItsRewriting) {
  put("/etc/apt/sources.list", "deb http://a/x old main\n");
  fs::create_directory("/etc/apt/sources.list.d");
  // Reads without a pause while the list is replaced. A missing, empty or partly written list
  // would not end in " main". The jthread stops and joins at the end of the test, before TearDown
  // takes the folders away.
  const std::jthread reader([](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      ASSERT_THAT(describe("/etc/apt/sources.list"), testing::EndsWith(" main\n"));
    }
  });
  // Each round replaces the list twice, by the rewriting and by the undo, so both ways have to be
  // atomic.
  for (int i = 0; i < 500; ++i) {
    dry_run::Record record;
    apt::process_repos({"old"}, "new", std::bind_front(&dry_run::Record::replace_list, &record));
    record.undo([](const auto& error) { ADD_FAILURE() << error.what(); });
  }
}

TEST_F(Files, ACreatedFileKeepsTheModeAndLinksOfTheOneItReplaces) {
  files::create_file("/mnt/a/b/file", "one");
  EXPECT_EQ(describe("/mnt/a/b/file"), "0:0 644 one");
  chmod("/mnt/a/b/file", 0700);
  fs::create_symlink("a/b/file", "/mnt/link");
  // Here a link is followed: the target gets the new content and keeps its mode 700. In a home a
  // link is not followed, as the tests on homes show.
  files::create_file("/mnt/link", "two");
  EXPECT_EQ(describe("/mnt/a/b/file"), "0:0 700 two");
  // Refused are names that are empty, relative, a folder or a device, and one that would need a
  // file to be a folder.
  for (const auto* path : {"", "relative", "/", "/mnt/new/", "/dev/null", "/mnt/link/x"}) {
    EXPECT_THROW(files::create_file(path, ""), Glib::Error) << path;
  }
}

TEST_F(Files, APlainCopyReplacesOnlyWhenAsked) {
  put("/mnt/there", "old");
  copy_to("/mnt/there", false);
  EXPECT_EQ(describe("/mnt/there"), "0:0 644 old");
  copy_to("/mnt/there", true);
  copy_to("/mnt/a/b/copy", false);
  // With overwriting, the mode of the source replaces that of the old file, unlike in create_file.
  EXPECT_EQ(describe("/mnt/there"), "0:0 4750 new");
  EXPECT_EQ(describe("/mnt/a/b/copy"), "0:0 4750 new");
  EXPECT_THROW(copy_to("/mnt/a", true), Glib::Error);
}

TEST_F(Files, EachHomeGetsACopyOfItsOwn) {
  // root owns this home, but the copy has to belong to the account of that name. For "stranger"
  // the owner of the home is used, 4001.
  make_home("alice", 0);
  make_home("bob", kBob);
  make_home("first.last", 4000);
  make_home("stranger", 4001);
  // put makes the folder and the file as root. The copy hands .config to its user but leaves the
  // file alone, as it exists and overwriting is off.
  put("/home/bob/.config/ab", "mine");
  put("/home/notes", "no home");
  // Neither this link nor the file above counts as a home, or there would be more errors below and
  // a copy in /mnt.
  fs::create_directory_symlink("/mnt", "/home/link");
  auto expected = describe_all("/home");
  expected["/home/alice/.config"] = "1000:1000 755";
  expected["/home/alice/.config/ab"] = "1000:1000 750 new";
  expected["/home/bob/.config"] = "1001:1001 755";
  expected["/home/stranger/.config"] = "4001:4001 755";
  expected["/home/stranger/.config/ab"] = "4001:4001 750 new";

  // Tildes are dropped from the rest of the path too, so "a~b" is stored as "ab". One refused home
  // does not keep the others from getting their copies.
  EXPECT_THAT(copy_to("~/.config/a~b", false), ElementsAre("Invalid username: first.last"));
  // Without its tildes the last one reads "/a/../../x", which leaves the home, so the check has to
  // look at the path after they are dropped. Each of the four homes reports an error.
  for (const auto* outside : {"~", "~/", "~/../x", "~/a/.~./../x"}) {
    EXPECT_EQ(copy_to(outside, true).size(), 4) << outside;
  }
  EXPECT_EQ(describe_all("/home"), expected);
  EXPECT_FALSE(fs::exists("/mnt/.config"));
}

TEST_F(Files, NoLinkInAHomeIsFollowedOrWrittenThrough) {
  make_home("alice", kAlice);
  put("/home/shadow", "secret");
  fs::create_directory_symlink("/etc/apt", "/home/alice/folder");
  fs::create_symlink("/home/shadow", "/home/alice/soft");
  // Both names share one inode, so writing in place would change the file outside the home. It
  // stands in /home because a hard link cannot cross file systems.
  fs::create_hard_link("/home/shadow", "/home/alice/hard");

  // A link on the way to the file is an error, while a link in the place of the file itself is
  // replaced by a new file, as the loop below shows.
  EXPECT_THAT(copy_to("~/folder/sub/file", true), ElementsAre(HasSubstr("/home/alice/folder")));
  for (const std::string name : {"soft", "hard"}) {
    EXPECT_THAT(copy_to("~/" + name, true), IsEmpty());
    EXPECT_EQ(describe("/home/alice/" + name), "1000:1000 750 new");
  }
  EXPECT_EQ(describe("/home/shadow"), "0:0 644 secret");
  EXPECT_EQ(describe("/etc/apt"), "0:0 755");
  // Not even the folder "sub" may have been made behind the link.
  EXPECT_TRUE(fs::is_empty("/etc/apt"));
}

TEST_F(Files, AUserWhoSwapsLinksDuringTheCopyReachesNothing) {
  make_home("alice", kAlice);
  // The same path exists behind the link, so a copy that followed it would overwrite this text and
  // be noticed.
  put("/etc/apt/sub/file", "secret");
  const auto before = describe_all("/etc/apt");
  fs::create_directory("/home/alice/folder");
  fs::create_directory_symlink("/etc/apt", "/home/alice/link");
  const std::jthread user([](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      // The exchange is atomic: both names exist at every moment, and "folder" is in turn a real
      // folder and a link. A path that is checked first and opened again by name later could thus
      // lead to two places.
      renameat2(AT_FDCWD, "/home/alice/folder", AT_FDCWD, "/home/alice/link", RENAME_EXCHANGE);
    }
  });
  // Goes on until both outcomes have come up a thousand times, which shows that the swaps really
  // hit the copies at different moments.
  for (int copied = 0, refused = 0; copied < 1000 || refused < 1000;) {
    ++(copy_to("~/folder/sub/file", true).empty() ? copied : refused);
  }
  EXPECT_EQ(describe_all("/etc/apt"), before);
  EXPECT_EQ(describe("/etc/apt"), "0:0 755");
}

TEST_F(Files, BothMeasuredNeedsAreChargedToVarWhenItHoldsTheArchives) {
  ASSERT_EQ(mount("tmpfs", "/var", "tmpfs", 0, "size=6m"), 0);
  // The new /var hides the mounts on /var/log and /var/lib. It has to be detached first, so that
  // those paths lead to them again.
  mounted_.insert(mounted_.begin(), "/var");
  fs::create_directories("/var/cache/apt/archives");
  constexpr std::uint64_t kMebibyte = 1 << 20;
  EXPECT_THAT(check_file_systems({.flatpak = kMebibyte}).space_needed, IsEmpty());
  // 1 MiB just fitted above, so 1 MiB + 1 + 20 is 21 bytes too much. The 21 comes out only if both
  // needs are added up on one file system.
  EXPECT_THAT(check_file_systems({.flatpak = kMebibyte + 1, .apt = 20}).space_needed,
              ElementsAre(common::SpaceNeededInfo{"/var", 6 * kMebibyte, 21}));
}

TEST_F(Files, ALogIsNeverWrittenTwiceAndNeverFailsItsCaller) {
  const Label label = {common::ProgressPoint::kCleaning};
  const Logger first("1", "abc", Logger::Kind::kRun);
  first.fatal_error(Glib::Error(G_FILE_ERROR, 0, "why"), label);
  // An empty list makes no file: the folder holds just the log of the run below.
  first.log_apt_autoremove({});

  testing::internal::CaptureStderr();
  // The same names lead to a file that exists already. It is not opened again, so this logger has
  // no filename, and its messages end in warnings on stderr.
  const Logger second("1", "abc", Logger::Kind::kRun);
  second.started(label);
  EXPECT_EQ(second.filename(), "");
  EXPECT_THAT(describe_all("/var/log/tirel-os-upgrader"),
              ElementsAre(std::pair("/var/log/tirel-os-upgrader/1_abc.log",
                                    "0:0 644 [CLEANING] Fatal Error: { why }\n"
                                    "[CLEANING] Failed\nUpgrade Failed\n")));
  fill_disk("/var/log");
  // Long enough to need new space, where a short line might still fit into the block that the log
  // already has.
  first.log(label, std::string(10'000, 'x'));
  first.log_apt_autoremove({"a"});
  const auto warnings = testing::internal::GetCapturedStderr();
  for (const auto* text : {"Failed to create logger for file (", "Log output stream can't be null",
                           "1_abc.log: No space left", "Failed to create apt autoremove log ("}) {
    EXPECT_THAT(warnings, HasSubstr(text));
  }
}

class MoveNote : public Files {
 protected:
  /// What reading the note says about it.
  static std::string reading() {
    try {
      // No note and a note that is refused are different outcomes: the first gives an empty
      // optional, the second throws.
      const auto note = release_move::read();
      return note ? note->from + ">" + note->to : "none";
    } catch (const Glib::Error& error) {
      return error.what();
    }
  }
};

TEST_F(MoveNote, OnlyRootMayWriteItWhateverTheMaskAndItReadsWhatEarlierVersionsWrote) {
  EXPECT_EQ(reading(), "none");
  const release_move::Note note = {.from = "ulmar",
                                   .to = "wessel",
                                   .via = {"vendal"},
                                   .removals = {"libcanvas1", "g++-12"},
                                   .saved = {"/etc/apt/sources.list"},
                                   .made = {"/etc/apt/sources.list.d/a b.list"}};
  // A strict mask first: the folder and the note still have to be readable by other users, with
  // 755 and 644.
  const auto mask = umask(077);
  release_move::write({.from = "ulmar", .to = "vendal"});
  EXPECT_EQ(describe("/var/lib/tirel-os-upgrader"), "0:0 755");
  EXPECT_EQ(describe(kMoveNote), "0:0 644 ulmar\nvendal\n");
  // As an earlier version left it under the mask 000.
  chmod("/var/lib/tirel-os-upgrader", 0777);
  umask(0);
  release_move::write(note);
  umask(mask);
  EXPECT_EQ(describe("/var/lib/tirel-os-upgrader"), "0:0 755");
  // The first two lines are the releases, and after them each entry has a line that starts with
  // its kind. The space in "a b.list" becomes \040, so that it does not part the path.
  EXPECT_EQ(describe(kMoveNote),
            "0:0 644 ulmar\nwessel\nvia vendal\nremove libcanvas1\nremove g++-12\n"
            "saved /etc/apt/sources.list\nmade /etc/apt/sources.list.d/a\\040b.list\n");
  EXPECT_EQ(release_move::read(), note);

  // Two lines alone are a valid note, and its lists are then empty.
  put(kMoveNote, "ulmar\nvendal\n");
  EXPECT_EQ(release_move::read(), (release_move::Note{.from = "ulmar", .to = "vendal"}));
  release_move::finish();
  EXPECT_EQ(reading(), "none");
  // Finishing with no note left is no error.
  release_move::finish();
}

TEST_F(MoveNote, ALinkInItsPlaceIsNeitherReadNorWrittenThrough) {
  // The content would pass as a note, so it is the link alone that gets it refused.
  put("/etc/apt/sources.list", "ulmar\nvendal\n");
  fs::create_directory("/var/lib/tirel-os-upgrader");
  fs::create_symlink("/etc/apt/sources.list", kMoveNote);
  EXPECT_THAT(reading(), HasSubstr("makes no sense: it is a symbolic link"));

  // Writing puts a new file in the place of the link, and finishing removes that file. The list
  // that the link led to keeps its text both times.
  release_move::write({.from = "ulmar", .to = "vendal"});
  EXPECT_EQ(describe("/etc/apt/sources.list"), "0:0 644 ulmar\nvendal\n");
  EXPECT_EQ(describe(kMoveNote), "0:0 644 ulmar\nvendal\n");
  release_move::finish();
  EXPECT_EQ(describe("/etc/apt/sources.list"), "0:0 644 ulmar\nvendal\n");
}

TEST_F(MoveNote, ANoteThatMakesNoSenseIsRefusedWithItsReason) {
  fs::create_directory("/var/lib/tirel-os-upgrader");
  for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
           {"ulmar x\nvendal\n", "its first line is no codename"},
           {"ulmar/../../etc\nvendal\n", "its first line is no codename"},
           {"ulmar\n\n", "its second line is no codename"},
           {"vendal\nvendal\n", "it moves from the release that it moves to"},
           {"ulmar\n", "it has fewer than two lines"},
           {"ulmar\nvendal\nremove -o\n", "a removal is no package name"},
           {"ulmar\nvendal\nvia x/y\n", "a release on the way is no codename"},
           {"ulmar\nvendal\nrm -rf /\n", "its line 3 is of no kind that it may hold"},
           {"ulmar\nvendal\nsaved /etc/passwd\n", "a list is none of the package sources"},
           {"ulmar\nvendal\nmade /etc/apt/sources.list.d/..\n",
            "a list is none of the package sources"},
       }) {
    put(kMoveNote, text);
    EXPECT_THAT(reading(), HasSubstr(kMoveNote + (", makes no sense: " + reason))) << text;
  }

  put(kMoveNote, "ulmar\nvendal\n");
  // The file grows to 1 GiB without using space, so it fits on the small disk. Its size has to be
  // checked before it is read into memory.
  ASSERT_EQ(truncate(kMoveNote, 1L << 30), 0);
  EXPECT_THAT(reading(), HasSubstr("makes no sense: it is larger than any such file"));

  put(kMoveNote, "ulmar\nvendal\n");
  chmod(kMoveNote, 0666);
  EXPECT_THAT(reading(), HasSubstr("makes no sense: another user may have written it"));
  // The mode is put right first, so that the owner is the one reason left for the next refusal.
  chmod(kMoveNote, 0644);
  ASSERT_EQ(chown(kMoveNote, kAlice, kAlice), 0);
  EXPECT_THAT(reading(), HasSubstr("makes no sense: another user may have written it"));

  // A note is checked by the same rules before it is written. The old one stays as it was, even
  // with its owner, so nothing was replaced.
  EXPECT_THROW(release_move::write({.from = "vendal", .to = "vendal"}), Glib::Error);
  EXPECT_THROW(release_move::write({.from = "ulmar", .to = "vendal\nx"}), Glib::Error);
  EXPECT_EQ(describe(kMoveNote), "1000:1000 644 ulmar\nvendal\n");
}

TEST_F(MoveNote, TheNoteAndTheRecordAreReadByOneRule) {
  fs::create_directory(kStateFolder);
  const auto record = [] {
    try {
      return dry_run::Record::left_over().empty() ? std::string("none") : std::string("some");
    } catch (const Glib::Error& error) {
      return std::string(error.what());
    }
  };
  // The plus turns the lambda into a function pointer, so that both tuples have one type and fit
  // into one list.
  for (const auto& [path, lines, read] :
       {std::tuple{kMoveNote, "ulmar\nvendal\n", &reading}, std::tuple{kRecord, "", +record}}) {
    // The target does not exist in this test, so the link must be recognised without being
    // followed.
    fs::create_symlink("/etc/apt/sources.list", path);
    EXPECT_THAT(read(), HasSubstr(path + std::string(", makes no sense: it is a symbolic link")));
    fs::remove(path);
    // The note knows no "file" lines, but the record does, so the second line is there to give the
    // record an unknown kind as well.
    put(path, lines + std::string("file /etc/x 0\nsomething new\n"));
    EXPECT_THAT(read(), HasSubstr("is of no kind that it may hold")) << path;
    fs::remove(path);
  }
}

TEST(Move, TakesUpAnUnfinishedOneAndLeavesEveryReleaseThatTheListsMayName) {
  const release_move::Note unfinished = {.from = "ulmar",
                                         .to = "vendal",
                                         .via = {"tolvar"},
                                         .removals = {"libcanvas1"},
                                         .saved = {"/etc/apt/sources.list"}};
  // The lists' backups are from before the move, whichever release it ends on. The removals
  // are of the upgrade to its release alone.
  const auto note = release_move::continued(unfinished, "ulmar", "wessel");
  EXPECT_EQ(note, (release_move::Note{.from = "ulmar",
                                      .to = "wessel",
                                      .via = {"vendal", "tolvar"},
                                      .saved = {"/etc/apt/sources.list"}}));
  EXPECT_EQ(release_move::continued(unfinished, "ulmar", "vendal").removals,
            std::vector<std::string>{"libcanvas1"});
  EXPECT_THAT(release_move::releases_left(note), ElementsAre("ulmar", "vendal", "tolvar"));
  // Moving back to ulmar: it is the target now, so it is not a release to leave, although the
  // unfinished move started from it.
  EXPECT_THAT(release_move::releases_left(release_move::continued(unfinished, "vendal", "ulmar")),
              ElementsAre("vendal", "tolvar"));
  // An empty note adds nothing, in particular no empty name that the lists would be searched for.
  EXPECT_THAT(release_move::releases_left(release_move::continued({}, "ulmar", "vendal")),
              ElementsAre("ulmar"));
}

}  // namespace
}  // namespace upgrader::daemon
