// What the daemon reads: instructions, source lines, package lists and the output of apt-get.

#include <glibmm/error.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "upgrader/daemon/apt/commands.h"
#include "upgrader/daemon/apt/source_line.h"
#include "upgrader/daemon/instructions.h"

namespace upgrader::daemon {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

UpgradeInstructions read(const std::string& text) {
  return UpgradeInstructions::from_json_string(text);
}

TEST(Instructions, MembersOfOtherNamesOrTypesAreTolerated) {
  // A member of the wrong type counts as absent, and a list drops just the elements that do not
  // fit: of "a", 1, null, ["b"] and "c", the strings "a" and "c" stay.
  const auto instructions = read(R"({
    "code": 9, "DistroCodename": "x", "restart_required": true,
    "createFiles": "file", "aptRepos": null, "postinstAptRemove": {"a": "b"},
    "aptInstall": ["a", 1, null, ["b"], "c"],
    "flatpakRepos": [{"name": "a", "url": "b"}, 7],
    "postinstCopyFiles": [{"source": 1, "overwrite": 1}, {"destination": "d", "overwrite": true}]
  })");
  // The sum is empty just when both are: 9 is no string, and the capital D makes another name.
  EXPECT_EQ(instructions.code + instructions.distro_codename, "");
  EXPECT_FALSE(instructions.restart_required);
  // The well-formed repository in flatpakRepos is not enough to make this true.
  EXPECT_FALSE(instructions.has_flatpak_instructions());
  EXPECT_THAT(instructions.create_files, IsEmpty());
  EXPECT_THAT(instructions.apt_repos, IsEmpty());
  EXPECT_THAT(instructions.postinst_apt_remove, IsEmpty());
  EXPECT_THAT(instructions.apt_install, ElementsAre("a", "c"));
  // An object stays in its list even if its members have wrong types, which then take their
  // defaults. The 1 for overwrite gives false, unlike a 1 for restartRequired.
  EXPECT_THAT(instructions.postinst_copy_files,
              ElementsAre(FieldsAre("", "", false), FieldsAre("", "d", true)));
}

TEST(Instructions, ANumberOtherThanZeroAsksForARestart) {
  // 0.5 has to count, so the number may not be cut to an integer before it is compared with zero.
  for (const std::string yes : {"true", "1", "-2", "0.5"}) {
    EXPECT_TRUE(read(R"({"restartRequired": )" + yes + "}").restart_required) << yes;
  }
  for (const std::string no : {"false", "0", "0.0", "null", "\"true\"", "[1]"}) {
    EXPECT_FALSE(read(R"({"restartRequired": )" + no + "}").restart_required) << no;
  }
}

TEST(Instructions, TheCodenameChangesOnlyBetweenTwoKnownOnes) {
  const auto instructions = read(R"({"distroCodename": "new"})");
  // An update needs a current codename, a wanted one and a difference between them. An empty
  // string means unknown, and so does a document that names none.
  EXPECT_TRUE(instructions.needs_codename_update("old"));
  EXPECT_FALSE(instructions.needs_codename_update("new"));
  EXPECT_FALSE(instructions.needs_codename_update(""));
  EXPECT_FALSE(read("{}").needs_codename_update("old"));
}

TEST(Instructions, AFileBodyMayHoldAnyBracketButTheDocumentNestsAThousandDeepAtMost) {
  std::string body;
  std::string escaped;
  // Both strings grow together, one with real newlines and one with their JSON escapes, so the
  // parsed contents can be compared with body. At 19 characters a round this takes 18,948 rounds,
  // each with a "{" and a "[". Counted as nesting, they would be far past the limit of a thousand.
  while (body.size() < 360'000) {
    body += "a{b}\nkey=value [x]\n";
    escaped += R"(a{b}\nkey=value [x]\n)";
  }
  const auto instructions = read(R"({"createFiles": [{"contents": ")" + escaped + "\"}]}");
  EXPECT_EQ(instructions.create_files.at(0).contents, body);

  const auto nested = [](const std::string& open, int depth, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The limit itself is allowed: 1,000 levels pass and 1,001 do not. An assignment is a level like
  // a bracket, so a chain of "var a = " is refused without holding any.
  EXPECT_NO_THROW(read(nested(R"({"a":)", 1'000, "}")));
  for (const auto& text :
       {nested(R"({"a":)", 1'001, "}"), nested("var a = ", 1'001, ""), nested("[", 100'000, "]")}) {
    try {
      read(text);
      ADD_FAILURE() << text.substr(0, 20);
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.what(), "The JSON document is nested too deeply");
    }
  }
}

TEST(SourceLine, ChangingTheCodenameKeepsTheRest) {
  // The third field alone changes, though the location and a component may say "old" too. Within
  // it, the name is replaced before a "-" and after a "/". A changed line gets one space after the
  // "#" of its comment, while an unchanged one keeps its text to the byte. A carriage return and a
  // byte that is no UTF-8 have to survive.
  const std::pair<std::string, std::string> kCases[] = {
      {"deb http://old/old old old", "deb http://old/old older old"},
      {"# deb-src u old-security/old a b", "# deb-src u older-security/older a b"},
      {"deb [a=b c=d] u old main   #  Åse \xff", "deb [a=b c=d] u older main   # Åse \xff"},
      {"deb u old main\r", "deb u older main\r"},
      {"deb u stable main  #   untouched", "deb u stable main  #   untouched"},
  };
  for (const auto& [before, after] : kCases) {
    apt::SourceLine line(before);
    // An empty string is found in any text, so it needs a refusal of its own. It is tried first,
    // while the line is still as it was read.
    EXPECT_FALSE(line.change_distribution("", "older"));
    EXPECT_EQ(line.change_distribution("old", "older"), before != after);
    EXPECT_EQ(line.line(), after);
  }
}

TEST(SourceLine, WhatIsNoRepositoryIsNeverChanged) {
  // A source has a type, a location, a suite and at least one component, parted by single spaces.
  // A switched-off one starts with exactly "# deb", and a comment is set off by a space. Each text
  // here breaks one of these rules.
  for (const std::string text : {"", "# words", "#deb u old main", "#  deb u old main", "deb u old",
                                 "deb  u old main", "deb\tu old main", "deb u old main#c"}) {
    apt::SourceLine line(text);
    // The chain goes on while the answers are false, so a passing test has really tried all three
    // changes.
    EXPECT_FALSE(line.is_repo() || line.change_distribution("old", "new") || line.disable() ||
                 line.enable());
    EXPECT_EQ(line.line(), text);
  }
}

TEST(SourceLine, IsSwitchedOffAndOnOnce) {
  apt::SourceLine line("deb u d a  b  # c");
  // The two spaces between a and b give an empty component, which lets the line be written again
  // with its spacing.
  EXPECT_THAT(line.components(), ElementsAre("a", "", "b"));
  // Evaluated from left to right: enabling an enabled line does nothing, the first disable works,
  // and the second adds no further "# ".
  EXPECT_TRUE(!line.enable() && line.disable() && !line.disable());
  EXPECT_EQ(line.line(), "# deb u d a  b  # c");
  EXPECT_TRUE(line.enable());
  EXPECT_EQ(line.line(), "deb u d a  b  # c");
}

TEST(SourceLine, IsTheSameSourceWhateverItsOptionsCommentOrOrder) {
  const apt::SourceLine wanted("deb http://a/x new main contrib");
  // Type, location, suite and the set of components decide. Being switched off, options and a
  // trailing comment do not. The last line merely starts like a source: its "contrib," is another
  // word, and more words follow.
  const std::pair<const char*, bool> kCases[] = {
      {"deb http://a/x new main contrib", true},
      {"# deb [arch=amd64] http://a/x new contrib main # Why", true},
      {"deb-src http://a/x new main contrib", false},
      {"deb http://a/y new main contrib", false},
      {"deb http://a/x old main contrib", false},
      {"deb http://a/x new main", false},
      {"# deb http://a/x new main contrib, with words", false},
  };
  for (const auto& [present, same] : kCases) {
    EXPECT_EQ(apt::SourceLine(present).has_same_source(wanted), same) << present;
  }
}

TEST(SourceLine, OnlyAnExactLocationIsAccepted) {
  const auto accepted = [](const std::string& uri) {
    return apt::SourceLine("deb " + uri + " old main").is_whitelisted();
  };
  // The case of scheme and host does not matter, and one slash at the end is forgiven. Two
  // slashes, a longer path, a missing path or another scheme are refused, as is text that is no
  // UTF-8.
  EXPECT_TRUE(accepted("HTTPS://Packages.Tirel.Example/stable/"));
  EXPECT_TRUE(accepted("http://linux.farsight-remote.example/deb"));
  for (const auto* uri :
       {"http://packages.tirel.example/stable//", "ftp://packages.tirel.example/stable",
        "http://https://packages.tirel.example/stable", "http://packages.tirel.example/stable/x",
        "http://packages.tirel.example", "/", "\xff"}) {
    EXPECT_FALSE(accepted(uri)) << uri;
  }
}

TEST(CommitPackagesList, HoldsEachNameOnceAndWithholdsOnlyWhatNobodyAskedFor) {
  // Versions are cut at "=" and names trimmed, so a=1 and a=2 give one "a", while "" and "=1" give
  // no name. The second argument of for_upgrade lists names to withhold from the installs, and the
  // third those asked for: c is withheld, d stays. The upgrade of c is untouched, and k from keep
  // lands in no list.
  const apt::Dependencies upgrade = {.install = {"a=1", " b ", "a=2", "", "=1", "c=1", "d=1"},
                                     .reinstall = {"r=1"},
                                     .remove = {"x=1"},
                                     .purge = {"p=1"},
                                     .upgrade = {"u=1", "c=1"},
                                     .downgrade = {"o=1"},
                                     .keep = {"k"}};
  const auto list =
      apt::CommitPackagesList::for_upgrade(upgrade, apt::PackageNames({"c", "d", "e"}), {"d", "b"});
  EXPECT_THAT(list.install.names(), ElementsAre("a", "b", "d"));
  EXPECT_THAT(list.upgrade.names(), ElementsAre("u", "c"));
  EXPECT_THAT((std::vector{list.reinstall.names(), list.remove.names(), list.purge.names(),
                           list.downgrade.names()}),
              ElementsAre(ElementsAre("r"), ElementsAre("x"), ElementsAre("p"), ElementsAre("o")));
}

TEST(Recommends, AreSortedIntoInstallsAndUpgradesUnlessAptGetFails) {
  apt::CommitPackagesList asked;
  asked.install.add({"-o", "x y", "wanted"});
  asked.upgrade.add({"wanted", "old", "older"});
  std::vector<std::string> command;
  // "Inst" lines count and "Conf" lines do not. A version in brackets right after the name marks
  // an upgrade, as for lib.x, while the brackets at the end of the g++-12 line mean nothing. The
  // name with an architecture is left out, and so is "unwanted", which is withheld. "old" is
  // withheld too, but was asked for and stays.
  common::CommandResult result = {true, R"(Inst wanted (2 suite [all])
Inst g++-12 (2 suite [amd64]) []
Inst lib.x [1:2.0~rc1-3+b1] (2 suite [all])
Inst unwanted (2 suite [all])
Inst foreign:i386 (2 suite [i386])
Conf other (2 suite [all])
Inst old [1] (2 suite [all]))",
                                  ""};
  const auto expand = [&](const apt::CommitPackagesList& packages) {
    return apt::packages_list_with_recommends(packages, apt::PackageNames({"unwanted", "old", "z"}),
                                              [&](const auto& words) {
                                                command = words;
                                                return result;
                                              });
  };

  expand({});
  // With nothing asked for, apt-get is not run at all.
  EXPECT_THAT(command, IsEmpty());
  const auto expanded = expand(asked);
  // After "--" a name such as "-o" cannot be taken for an option, and "x y" stays one word.
  // "wanted" is in both lists but is passed once.
  EXPECT_THAT(command, ElementsAre("apt-get", "-o", "APT::Install-Recommends=yes", "--simulate",
                                   "install", "--", "-o", "x y", "wanted", "old", "older"));
  EXPECT_THAT(expanded.install.names(), ElementsAre("-o", "x y", "wanted", "g++-12"));
  EXPECT_THAT(expanded.upgrade.names(), ElementsAre("wanted", "old", "older", "lib.x"));
  // The output is still the same, so the failure alone makes the result fall back to what was
  // asked for.
  result.succeeded = false;
  EXPECT_EQ(expand(asked).install.names(), asked.install.names());
}

}  // namespace
}  // namespace upgrader::daemon
