/*
 * Checks how the configuration is loaded, decoded and validated, along with the verbosity and the
 * socket path. Load reads a file, or uses built-in values when the default one is absent. Parse
 * decodes text and then checks the retention rules, and the prefix of its error tells which stage
 * refused. Some tests change state that the whole process sees: the default file, the environment
 * and the log level.
 */
#include "vesk/config/config.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "vesk/log/level.h"

namespace vesk::config {
namespace {

// These run in the sandbox, whose /etc is theirs to change.
TEST(Load, AFileReplacesTheBuiltInDefaultWholly) {
  // The built-in values apply only while this file is absent, so a leftover one would spoil the
  // checks below.
  ASSERT_FALSE(std::filesystem::exists(kDefaultPath));
  const VeskConfig built_in = Load({}, kDefaultPath).value();
  const std::vector<GCRule> rules = {
      {"PreviousDay", 1, 1, 3}, {"PreviousWeek", 5, 1, 1}, {"PreviousMonth", 4, 7, 1}};
  EXPECT_EQ(built_in.History, (HistoryRules{1, 20, rules}));
  EXPECT_EQ(built_in.General, (GeneralSettings{.Timeout = 60, .MinFreePoolSpace = 20}));
  EXPECT_EQ(built_in.Path, "/etc/vesk.conf");

  // Keys are matched by exact case and unknown ones are ignored, so GCStartAfter sets nothing and
  // the field stays 0. A gcrules key without a value gives an empty list, not the three built-in
  // rules.
  std::ofstream(kDefaultPath) << "history:\n  keeplast: 5\n  GCStartAfter: 9\n  gcrules:\nother: 1";
  const VeskConfig own = Load({}, kDefaultPath).value();
  EXPECT_EQ(own.History, (HistoryRules{0, 5, {}}));
  EXPECT_EQ(own.General, GeneralSettings{});

  // An empty file is still a file, so it does not bring the built-in history back.
  std::filesystem::resize_file(kDefaultPath, 0);
  EXPECT_EQ(Load({}, kDefaultPath).value().History, HistoryRules{});
  std::filesystem::remove(kDefaultPath);
}

TEST(Load, SaysWhyAFileCannotBeRead) {
  EXPECT_EQ(Load({}, "/none").error().Message(),
            "failed to load configuration file /none: open /none: no such file or directory ");
  // Opening a directory succeeds and reading it fails, hence "read" here and "load" above.
  // /dev/zero has no end, so only a size limit can stop that read.
  EXPECT_EQ(Load({}, "/etc").error().Message(),
            "failed to read configuration file /etc: is a directory ");
  EXPECT_EQ(Load({}, "/dev/zero").error().Message(),
            "failed to read configuration file /dev/zero: file too large ");
}

TEST(Parse, RefusesWhatDoesNotDecode) {
  const std::pair<std::string, const char*> cases[] = {
      {"history:\n  keeplast: many", "line 2: keeplast must be a whole number"},
      {"history: {keeplast: '5'}", "line 1: keeplast must be a whole number"},
      {"history: {keeplast: 1.5}", "line 1: keeplast must be a whole number"},
      {"general: {timeout: 9223372036854775808}", "line 1: timeout must be a whole number"},
      {"history: {gcrules: [{name: [a]}]}", "line 1: name must be a text"},
      {"history: {gcrules: {a: b}}", "line 1: gcrules must be a list of at most 1000 rules"},
      {"history: 3", "line 1: expected keys such as gcstartafter"},
      {"- history", "line 1: expected keys such as history"},
      {"history: &self {gcrules: [*self, 1]}", "line 1: expected keys such as name"},
      {"a: &a {keeplast: 9}\nhistory: {<<: *a}", "line 2: merging with << is not supported"},
      {"history: {", "line 1: end of map flow not found"},
      {std::string(60'000, '['), "line 1: bad file"},
  };
  // Numbers are not coerced: a quoted '5' and 1.5 are refused, as is 9223372036854775808, one
  // above the signed 64-bit maximum. The alias inside its own anchor and the 60,000 open brackets
  // must end in an error, not in runaway recursion.
  for (const auto& [yaml, expected] : cases) {
    EXPECT_EQ(Parse(yaml).error().Message(), std::string("failed to unmarshal yaml: ") + expected);
  }
}

TEST(Parse, RefusesRulesThatCannotWork) {
  const std::pair<std::string, const char*> cases[] = {
      {"gcstartafter: -1", "gcstartafter is -1, but must be at least 0"},
      {"keeplast: -2", "keeplast is -2, but must be at least 0"},
      {"gcrules: [{name: a, bucketlength: 1}, {name: b}]",
       R"(rule "b": bucketlength is 0, but must be at least 1)"},
      {"gcrules: [{name: a, bucketlength: 1, buckets: -1}]",
       R"(rule "a": buckets is -1, but must be at least 0)"},
      {"gcrules: [{name: a, bucketlength: 1, samplesperbucket: -1}]",
       R"(rule "a": samplesperbucket is -1, but must be at least 0)"},
  };
  // The cases hold just the inside of the history map. An omitted bucketlength counts as 0 and is
  // refused, which is why rule "b" fails without naming the key.
  for (const auto& [history, expected] : cases) {
    EXPECT_EQ(Parse("history: {" + history + "}").error().Message(),
              std::string("invalid retention rules: ") + expected);
  }
}

TEST(SetVerboseMode, SetsTheLevelAndTheErrorFormat) {
  using enum log::Level;
  const std::tuple<int, log::Level, const char*> cases[] = {
      {5, kDebug, "%+v"}, {-1, kWarning, "%v"}, {1, kInfo, "%+v"},
      {2, kDebug, "%+v"}, {0, kWarning, "%v"},
  };
  // The counts are out of order so that each call has to replace what the one before it set: -1
  // must undo the "%+v" of 5. Counts beyond either end act like 2 and 0.
  for (const auto& [count, level, format] : cases) {
    SetVerboseMode(count);
    EXPECT_EQ(log::GetLevel(), level) << count;
    EXPECT_EQ(ErrorFormat(), format) << count;
  }
}

TEST(SocketPath, IgnoresAnEmptyVariable) {
  setenv("VESKD_SOCKET", "/tmp/s", 1);
  EXPECT_EQ(SocketPath(), "/tmp/s");
  setenv("VESKD_SOCKET", "", 1);
  EXPECT_EQ(SocketPath(), "/run/veskd.sock");
}

}  // namespace
}  // namespace vesk::config
