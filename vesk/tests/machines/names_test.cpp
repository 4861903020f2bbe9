/*
 * Holds the string functions under the model to tables of literal cases: user names and parents
 * taken from dataset names, abbreviated IDs, the comma-separated tags on user datasets, and the
 * kernel command line. The cases sit at the edges, such as empty parts, repeated tags and names
 * that share a prefix. Nothing here needs a pool, so each test stands alone.
 */
#include "vesk/machines/names.h"

#include <gmock/gmock.h>

#include "vesk/machines/cmdline.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;

TEST(Names, GiveTheUser) {
  const std::pair<const char*, const char*> cases[] = {
      {"rpool/USERDATA/alice_ab12cd", "alice"},
      {"rpool/USERDATA/alice_ab12cd@autovesk_x/y", "alice"},
      {"rpool/USERDATA/mary_ann_ab12cd", "mary_ann"},
      {"my_pool/USERDATA/root", "root"},
      {"rpool/USERDATA/_ab12cd", ""},
      {"rpool/USERDATA/bob_", "bob"},
  };
  for (const auto& [name, user] : cases) EXPECT_EQ(userFromDatasetName(name), user) << name;

  // The case-insensitive match stops at the first such component, so the later userdata isn't part
  // of the root, which keeps its trailing slash.
  EXPECT_EQ(getUserDatasetRoot("tank/UserData/x/userdata/y"), "tank/UserData/");
  EXPECT_FALSE(isUserDataset("rpool/USERDATA"));
  EXPECT_FALSE(isUserDataset("userdata/x"));
}

TEST(Names, RelateParentsAndChildren) {
  // A parent may be several levels up but must share the snapshot name: p/os@s is above
  // p/os/var@s, not above p/os/var@xs.
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"p/os", "p/os/var/log", true},  {"p/os", "p/os", false},
      {"p/os", "p/os2/var", false},    {"p/os", "p/os/var@s", false},
      {"p/os@s", "p/os/var@s", true},  {"p/os@s", "p/os/var@xs", false},
      {"p/os@s", "p/os@s", false},     {"p/os@s", "p/os/var", false},
      {"p@s", "p/os/var/log@s", true},
  };
  for (const auto& [parent, name, expected] : cases) {
    bool visited = false;
    // The callback runs once per ancestor, so results are gathered with |= rather than overwritten
    // by the last one.
    forEachParent(name, [&](const std::string& found) { visited |= found == parent; });
    EXPECT_EQ(visited, expected) << parent << ' ' << name;
    EXPECT_EQ(isChild(parent, name), expected) << parent << ' ' << name;
  }
}

TEST(Names, MatchAbbreviatedIDs) {
  const char* id = "rpool/ROOT/os_k3x9a2@autovesk_q8w2e1";
  for (const char* query : {id, "os_k3x9a2@autovesk_q8w2e1", "autovesk_q8w2e1", "q8w2e1"}) {
    EXPECT_TRUE(idMatches(id, query)) << query;
  }
  for (const char* query : {"os_k3x9a2", "k3x9a2", "8w2e1", "ROOT/os_k3x9a2@autovesk_q8w2e1"}) {
    EXPECT_FALSE(idMatches(id, query)) << query;
  }
}

TEST(Tags, AreRemovedWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"pool/os", ""},
      {",pool/os", ""},
      {"pool/os,pool/os", ""},
      {"x,pool/os,y", "x,y"},
      {",x,pool/os", ",x"},
      {"rpool/os,y", "rpool/os,y"},
      {"rpool/os,pool/os,pool/os2", "rpool/os,pool/os2"},
  };
  for (const auto& [tags, rest] : cases) {
    EXPECT_EQ(withoutTag(tags, "pool/os"), rest) << tags;
    EXPECT_EQ(hasTag(tags, "pool/os"), std::string_view(tags) != rest) << tags;
  }
}

TEST(Tags, LinkToTheParentsOfTheFirstOnly) {
  // Only the first tag brings its parents in; the names come out sorted, with x once.
  EXPECT_THAT(namesInBootfsDatasets("p/os/var,x"), ElementsAre("p", "p/os", "p/os/var", "x"));
  EXPECT_THAT(namesInBootfsDatasets("x,p/os/var,x"), ElementsAre("p/os/var", "x"));
  EXPECT_THAT(namesInBootfsDatasets(""), ElementsAre());
}

TEST(Cmdline, GivesTheLastRootAndTheFirstKernel) {
  const char* cmdline =
      " BOOT_IMAGE=/BOOT/os@/vmlinuz-6.1.0 root=ZFS=p/a@s\tvesk-revert=userdata BOOT_IMAGE=/other "
      "root=ZFS=p/b\n";
  EXPECT_EQ(bootParametersFromCmdline(cmdline).root, "p/b");
  EXPECT_TRUE(bootParametersFromCmdline(cmdline).revert_user_data);
  EXPECT_EQ(kernelFromCmdline(cmdline), "vmlinuz-6.1.0");
  // Only the last root counts here: p/a@s names a snapshot, but p/b doesn't.
  EXPECT_FALSE(hasBootedOnSnapshot(cmdline));

  EXPECT_FALSE(
      bootParametersFromCmdline("vesk-revert=userdata2 vesk-revert=USERDATA").revert_user_data);
  EXPECT_EQ(bootParametersFromCmdline("root=ZFS=p/a root=ZFS=").root, "");
  EXPECT_EQ(kernelFromCmdline("BOOT_IMAGE="), ".");
  EXPECT_EQ(kernelFromCmdline("quiet"), "");
}

}  // namespace
}  // namespace vesk::machines
