/*
 * Builds models from hand-written dataset lists, with no pools beneath, and checks how datasets
 * are grouped into machines, states and users, how names are resolved, and how the result is
 * printed. A fixture holds the layout, tests add to it or change it through the kept pointers, and
 * build then turns the layout and a command line into a model. Changes made after a build show
 * only in the next one. The expected dates depend on the time zone that is set first.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "vesk/base/format.h"
#include "vesk/tests/machines/support.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kBootA[] = "root=ZFS=rpool/ROOT/os_a";

/// One machine with a boot dataset and a user, saved once.
class OneMachine : public testing::Test {
 protected:
  // In POSIX notation EET-2 is two hours ahead of UTC, so 1'700'000'000, which is 22:13:20 on 14
  // November 2023 in UTC, prints as 00:13:20 on the 15th.
  OneMachine() {
    setTimeZone("EET-2");
    for (const char* name : {"rpool", "rpool/USERDATA"}) layout_.add(name, "/", "off");
    for (const char* name : {"bpool", "bpool/BOOT", "rpool/ROOT"}) layout_.add(name, "none", "off");
    // The snapshot comes first and the live dataset last, so root_ and home_ end up pointing to
    // the live ones. They are used after further calls to add, so Layout must keep its elements in
    // place.
    for (const std::string suffix : {"@s1", ""}) {
      root_ = &layout_.add("rpool/ROOT/os_a" + suffix, "/");
      root_->BootFS = true;
      root_->LastBootedKernel = "vmlinuz-6.1";
      root_->LastUsed = suffix.empty() ? 1'700'003'600 : 1'700'000'000;
      layout_.add("rpool/ROOT/os_a/var" + suffix, "/var");
      layout_.add("bpool/BOOT/os_a" + suffix, "/boot");
      home_ = &layout_.add("rpool/USERDATA/alice_ab12cd" + suffix, "/home/alice");
    }
    // Only the live home carries the tag; its snapshot has none and is matched to the state by its
    // name, @s1.
    home_->BootfsDatasets = "rpool/ROOT/os_a";
  }

  // Clones the root, var and boot datasets but not the home, and leaves them unmounted. A test
  // that wants alice in the clone too must add it to the home's tag.
  zfs::Dataset& addClone() {
    auto& clone = layout_.add("rpool/ROOT/os_b", "/", "noauto");
    clone.Origin = "rpool/ROOT/os_a@s1";
    layout_.add("rpool/ROOT/os_b/var", "/var", "noauto").Origin = "rpool/ROOT/os_a/var@s1";
    layout_.add("bpool/BOOT/os_b", "/boot", "noauto").Origin = "bpool/BOOT/os_a@s1";
    return clone;
  }

  Requester requester_{"info"};
  Layout layout_;
  zfs::Dataset* root_;
  zfs::Dataset* home_;
};

TEST_F(OneMachine, HasItsDatasetsHistoryAndUsers) {
  addClone();
  // One home shared by two states gives alice two live entries. Their keys add the root's name
  // with / turned into . and _ into -, so rpool/ROOT/os_b becomes rpool.ROOT.os-b.
  home_->BootfsDatasets = "rpool/ROOT/os_a,rpool/ROOT/os_b";
  const Model model = layout_.build(kBootA);

  // The clone is no machine of its own: its origin leads back to os_a, so it is a state in that
  // history.
  ASSERT_THAT(keysOf(model.all), ElementsAre("rpool/ROOT/os_a"));
  const Machine& machine = *model.current;
  EXPECT_TRUE(machine.IsVesk);
  EXPECT_THAT(namesOf(machine.getDatasetsWithUsers()),
              ElementsAre("bpool/BOOT/os_a", "rpool/ROOT/os_a", "rpool/ROOT/os_a/var",
                          "rpool/USERDATA/alice_ab12cd"));
  EXPECT_THAT(namesOf(machine.History.at("rpool/ROOT/os_a@s1").getDatasetsWithUsers()),
              ElementsAre("bpool/BOOT/os_a@s1", "rpool/ROOT/os_a@s1", "rpool/ROOT/os_a/var@s1",
                          "rpool/USERDATA/alice_ab12cd@s1"));
  EXPECT_THAT(namesOf(machine.History.at("rpool/ROOT/os_b").getDatasets()),
              ElementsAre("bpool/BOOT/os_b", "rpool/ROOT/os_b", "rpool/ROOT/os_b/var"));
  EXPECT_THAT(
      keysOf(machine.AllUsersStates.at("alice")),
      ElementsAre("rpool/USERDATA/alice_ab12cd-rpool.ROOT.os-a",
                  "rpool/USERDATA/alice_ab12cd-rpool.ROOT.os-b", "rpool/USERDATA/alice_ab12cd@s1"));
  EXPECT_THAT(namesOf(model.unmanagedDatasets),
              ElementsAre("bpool", "rpool", "bpool/BOOT", "rpool/ROOT", "rpool/USERDATA"));
  EXPECT_THAT(model.allPersistentDatasets, IsEmpty());
}

TEST_F(OneMachine, FindsTheStateThatWasBooted) {
  auto& clone = addClone();
  // Builds anew on each call, so that the changes to the layout between the checks count.
  const auto booted = [&](const std::string& root) -> std::string {
    const Model model = layout_.build("root=ZFS=" + root);
    return model.current ? model.current->ID + " " + model.booted->ID : "none";
  };
  EXPECT_EQ(booted(""), "none");
  EXPECT_EQ(booted("rpool/ROOT/os_b"), "rpool/ROOT/os_a rpool/ROOT/os_b");
  layout_.add("backup/ROOT/os_z", "/").Mounted = true;  // Imported under an alternate root.
  // With a snapshot on the command line, the booted state is the mounted clone of it. A dataset
  // mounted at / without that origin does not count, and the clone is not mounted yet.
  EXPECT_EQ(booted("rpool/ROOT/os_a@s1"), "none");
  clone.Mounted = true;
  EXPECT_EQ(booted("rpool/ROOT/os_a@s1"), "rpool/ROOT/os_a rpool/ROOT/os_b");
}

TEST_F(OneMachine, SharesNoBootSnapshotWithAnotherMachine) {
  // Each suffix tries one case. For @s1, os_0 and os_a have boot snapshots of their own and os_c
  // has none. For @s2 and @s3, os_a has none, and those of os_0 must not be borrowed.
  for (const std::string name :
       {"os_0", "os_0@s1", "os_0@s2", "os_a@s2", "os_c", "os_c@s1", "os_a@s3"}) {
    layout_.add("rpool/ROOT/" + name, "/");
  }
  for (const std::string name : {"os_0", "os_0@s1", "os_0/grub@s1", "os_0@s2", "os_0@s3"}) {
    layout_.add("bpool/BOOT/" + name, "/boot");
  }
  // As a promotion that reached the root and not the boot dataset leaves it.
  addClone();
  // The root's snapshot is on os_a and the boot snapshot on its clone os_b. Both belong to one
  // machine and os_b has no root snapshot @s4, so the two are joined.
  layout_.add("rpool/ROOT/os_a@s4", "/");
  layout_.add("bpool/BOOT/os_b@s4", "/boot");
  // Removing either state would destroy what it took.
  for (const std::string name : {"rpool/ROOT/os_a@s5", "rpool/ROOT/os_b@s5"}) {
    layout_.add(name, "/");
  }
  // os_x has no root at all, so its boot snapshot is free to be taken, but by only one of the two
  // @s5 states. It goes to os_a.
  for (const std::string name : {"os_x", "os_x@s5", "os_x/grub@s5"}) {
    layout_.add("bpool/BOOT/" + name, "/boot");
  }

  const Model model = layout_.build();
  const auto groups = [&](const std::string& machine, const std::string& snapshot) {
    const std::string id = "rpool/ROOT/" + machine;
    // The keys are the heads of the groups, so children such as os_0/grub@s1 do not appear among
    // them.
    return keysOf(model.all.at(id).History.at(id + snapshot).Datasets);
  };
  EXPECT_THAT(groups("os_0", "@s1"), ElementsAre("bpool/BOOT/os_0@s1", "rpool/ROOT/os_0@s1"));
  EXPECT_THAT(groups("os_a", "@s1"), ElementsAre("bpool/BOOT/os_a@s1", "rpool/ROOT/os_a@s1"));
  EXPECT_THAT(groups("os_c", "@s1"), ElementsAre("rpool/ROOT/os_c@s1"));
  EXPECT_THAT(groups("os_a", "@s2"), ElementsAre("rpool/ROOT/os_a@s2"));
  EXPECT_THAT(groups("os_a", "@s3"), ElementsAre("rpool/ROOT/os_a@s3"));
  EXPECT_THAT(groups("os_a", "@s4"), ElementsAre("bpool/BOOT/os_b@s4", "rpool/ROOT/os_a@s4"));
  EXPECT_THAT(groups("os_a", "@s5"), ElementsAre("bpool/BOOT/os_x@s5", "rpool/ROOT/os_a@s5"));
  EXPECT_THAT(keysOf(model.all.at("rpool/ROOT/os_a").History.at("rpool/ROOT/os_b@s5").Datasets),
              ElementsAre("rpool/ROOT/os_b@s5"));
}

// Feeds the scan what it cannot place and values out of range. The rest of the model must still be
// built, with the os_a history intact.
TEST_F(OneMachine, SetsAsideWhatFitsNowhere) {
  layout_.add("rpool/ROOT/orphan", "/").Origin = "gone/ROOT/os@s";
  // These two are each other's origin, so following origins never reaches a machine and has to end
  // by itself.
  layout_.add("rpool/ROOT/egg", "/", "noauto").Origin = "rpool/ROOT/hen@s";
  layout_.add("rpool/ROOT/hen", "/", "noauto").Origin = "rpool/ROOT/egg@s";
  // Splits into empty names, a bare slash and a byte that is not valid UTF-8, none of which is a
  // root, so bob's home is tied to nothing.
  layout_.add("rpool/USERDATA/bob_x", "/home/bob").BootfsDatasets = ",,/,\xff";
  // Far beyond any date with a four-digit year. It is capped to midnight UTC on the last day of
  // 9999, which reads 02:00 in this zone.
  root_->LastUsed = std::numeric_limits<std::int64_t>::max();
  // JSON text must be UTF-8, so MarshalJSON has to cope with this byte as well.
  root_->LastBootedKernel = "\xff";

  const Model model = layout_.build(kBootA, requester_.ctx);
  EXPECT_THAT(keysOf(model.current->History), ElementsAre("rpool/ROOT/os_a@s1"));
  EXPECT_THAT(namesOf(model.allPersistentDatasets), ElementsAre("rpool/ROOT/orphan"));
  EXPECT_THAT(namesOf(model.unmanagedDatasets),
              testing::IsSupersetOf({"rpool/ROOT/egg", "rpool/ROOT/hen", "rpool/USERDATA/bob_x"}));
  EXPECT_THAT(requester_.received,
              HasSubstr(R"(Didn't find origin "gone/ROOT/os" for "rpool/ROOT/orphan")"));
  EXPECT_THAT(requester_.received,
              HasSubstr("Couldn't find any association for user dataset rpool/USERDATA/bob_x"));
  EXPECT_THAT(model.MarshalJSON(), HasSubstr("9999-12-31T02:00:00+02:00"));
}

TEST_F(OneMachine, IsFoundByAnyOfItsNames) {
  addClone();
  // Shares only the ending _a with os_a, so "a" is ambiguous while "os_a" still finds one machine.
  layout_.add("tank/ROOT/other_a", "/");
  const Model model = layout_.build(kBootA);
  // An empty id means the current machine, and "b" leads to it through its clone os_b.
  for (const char* id : {"", "rpool/ROOT/os_a", "os_a", "b", "os_a@s1"}) {
    EXPECT_EQ(model.GetMachine(id).value_or(nullptr), model.current) << id;
  }
  EXPECT_EQ(outcome(model.GetMachine("s2")), "no machine matches s2");
  EXPECT_EQ(outcome(model.GetMachine("a")),
            "multiple machines match a:\n  - rpool/ROOT/os_a\n  - tank/ROOT/other_a\n");
  // Without a command line there is no current machine for an empty id to fall back on.
  EXPECT_EQ(outcome(layout_.build().GetMachine("")),
            "no ID given and cannot retrieve current machine. Please specify one ID.");
}

TEST_F(OneMachine, FindsStatesByWhatWasTyped) {
  addClone();
  // Gives "s1" a second match among the system states. Its time is never set, so the message shows
  // it as year 1.
  layout_.add("rpool/ROOT/os_b@s1", "/");
  // With two live entries for alice, "ab12cd" alone matches neither; the suffix of the root's name
  // has to be typed too. The state found still has the plain dataset name as its ID.
  home_->BootfsDatasets = "rpool/ROOT/os_a,rpool/ROOT/os_b";
  const Model model = layout_.build();

  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"b", "", "rpool/ROOT/os_b"},
      {"os_a@s1", "", "rpool/ROOT/os_a@s1"},
      {"s1", "alice", "rpool/USERDATA/alice_ab12cd@s1"},
      {"ab12cd-rpool.ROOT.os-b", "alice", "rpool/USERDATA/alice_ab12cd"},
      {"ab12cd", "alice", "no matching state for ab12cd"},
      {"rpool/ROOT/os_b", "alice", "no matching state for rpool/ROOT/os_b"},
      {"s1", "bob", "no matching state for s1"},
      {"", "", "state id is mandatory"},
      {"s1", "",
       "multiple states are matching s1:\n"
       "  - rpool/ROOT/os_a@s1 (2023-11-15 00:13:20)\n"
       "  - rpool/ROOT/os_b@s1 (0001-01-01 00:00:00)\n"
       "Please use full state path."},
  };
  // Given a user, only that user's states are searched, so even the full name of a root finds
  // nothing for alice.
  for (const auto& [id, user, expected] : cases) {
    const auto state = model.IDToState({}, id, user);
    EXPECT_EQ(state ? (*state)->ID : outcome(state), expected);
  }
}

TEST_F(OneMachine, IsReported) {
  layout_.add("rpool/ROOT/os_a@never", "/");
  layout_.add("rpool/srv", "/srv");
  // Sorts ahead of rpool by name and yet is listed second, so the order does not come from the
  // names. It lacks the BootFS flag and so reports VEsk as false.
  layout_.add("a/ROOT/other", "/").LastUsed = 1'600'000'000;
  // A mounted root is in use, so its last use reads "current" instead of the time it carries.
  root_->Mounted = true;
  const Model model = layout_.build(kBootA);

  EXPECT_EQ(model.List(), R"(ID               VEsk   Last Used
--               ----   ---------
rpool/ROOT/os_a  true   current
a/ROOT/other     false  2020-09-13 14:26:40
)");
  EXPECT_EQ(model.all.at("a/ROOT/other").Info(false), R"(Name:      a/ROOT/other
VEsk:      false
Last Used: 2020-09-13 14:26:40
Users:
)");
  // The lines that end in blanks are ordinary string literals, apart from the raw ones, where the
  // blanks would be hard to see. The state of alice shows year 1 because only the root datasets
  // were given a last use.
  EXPECT_EQ(model.current->Info(true),
            R"(Name:               rpool/ROOT/os_a
VEsk:               true
Last Used:          current
Last Booted Kernel: vmlinuz-6.1
System Datasets:
 - bpool/BOOT/os_a
 - rpool/ROOT/os_a
 - rpool/ROOT/os_a/var
User Datasets:
 User: alice
 - rpool/USERDATA/alice_ab12cd
Persistent Datasets:
 - rpool/srv
)"
            "History:                \n"
            R"(  - Name:               rpool/ROOT/os_a@s1
    Created on:         2023-11-15 00:13:20
    Last Booted Kernel: vmlinuz-6.1
    System Datasets:
     - bpool/BOOT/os_a@s1
     - rpool/ROOT/os_a@s1
     - rpool/ROOT/os_a/var@s1
    User Datasets:
                        User: alice
                        - rpool/USERDATA/alice_ab12cd@s1
  - Name:               rpool/ROOT/os_a@never
    Created on:         0001-01-01 00:00:00
)"
            "    Last Booted Kernel: \n"
            R"(    System Datasets:
     - rpool/ROOT/os_a@never
Users:
  - Name:    alice
)"
            "    History: \n"
            "     - rpool/USERDATA/alice_ab12cd@s1 (0001-01-01 00:00:00): "
            "rpool/USERDATA/alice_ab12cd@s1\n");
}

TEST(Dump, LeavesOutWhatIsEmptyAndPutsSnapshotsBeforeChildren) {
  EXPECT_EQ(Layout().build().MarshalJSON(), "{}");

  setTimeZone("NST3:30");
  Layout layout;
  // Added child first, then snapshot, then root, so the order in the dump is the model's own
  // doing.
  layout.add("p/a/b", "/b");
  layout.add("p/a@s", "/").LastUsed = 1'700'000'000;
  layout.add("p/a", "/").BootFS = true;
  std::string dump = layout.build("quiet").MarshalJSON();
  // Parsing and printing again with an indent of three must give the same text. An ordered_json
  // keeps the order of the keys, so this checks the layout of the text alone.
  EXPECT_EQ(dump, nlohmann::ordered_json::parse(dump).dump(3));

  // None of the values here contains a blank, so removing them all changes only the layout.
  std::erase_if(dump, [](char c) { return c == ' ' || c == '\n'; });
  const std::string a = R"({"Name":"p/a","Mountpoint":"/","CanMount":"on","BootFS":true})";
  const std::string b = R"({"Name":"p/a/b","Mountpoint":"/b","CanMount":"on"})";
  const std::string s =
      R"({"Name":"p/a@s","IsSnapshot":true,"Mountpoint":"/","CanMount":"on","LastUsed":1700000000})";
  // NST3:30 is three and a half hours behind UTC, which turns 22:13:20 into 18:43:20-03:30. A
  // state's time is printed as a date, a dataset's as the plain number, and a time never set as
  // year 1 in UTC. The command line names no root, so no current machine appears.
  EXPECT_EQ(dump, Sprintf(R"({"All":{"p/a":{"IsVesk":true,"ID":"p/a",)"
                          R"("LastUsed":"0001-01-01T00:00:00Z","Datasets":{"p/a":[%s,%s]},)"
                          R"("History":{"p/a@s":{"ID":"p/a@s",)"
                          R"("LastUsed":"2023-11-14T18:43:20-03:30","Datasets":{"p/a@s":[%s]}}}}},)"
                          R"("Cmdline":"quiet","AllSystemDatasets":[%s,%s,%s]})",
                          a, b, s, a, s, b));
}

}  // namespace
}  // namespace vesk::machines
