/*
 * Follows a log line to its two destinations: the requester, through a callback held in the
 * context, and the process log on stderr. Each has its own level, so a line may reach both, one or
 * neither. The fixture gathers replies in replies_ and keeps stderr captured for the whole test,
 * and processLog takes what has been written since it was last called.
 */
#include "vesk/log/log.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "vesk/base/text.h"
#include "vesk/log/request.h"

namespace vesk::log {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

class Logging : public testing::Test {
 protected:
  void SetUp() override {
    SetLevel(Level::kWarning);
    testing::internal::CaptureStderr();
  }
  // GoogleTest allows one capture at a time, so this one must end before the next SetUp begins
  // another.
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  // The callback holds the fixture, so the context must not be used after the test.
  Context request(std::string_view level, std::string_view requester = "abc") {
    return ContextWithLogger({}, requester, level, [this](std::string_view text) -> Result<> {
      replies_.emplace_back(text);
      return {};
    });
  }

  // Starts a new capture at once, because TearDown expects one to be open.
  static std::string processLog() {
    auto text = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return text;
  }

  static void logAtEachLevel(const Context& ctx) {
    Debug(ctx, "d");
    Info(ctx, "i");
    Warningf(ctx, "w");
    Errorf(ctx, "e");
  }

  std::vector<std::string> replies_;
};

// One letter plus 44 spaces: the text is padded to 44 columns and one more space precedes the line
// feed.
std::string line(const std::string& start) { return "\x1b[" + start + std::string(44, ' ') + "\n"; }

TEST_F(Logging, ARequesterGetsLinesAtItsLevelAndKeepAlivesBelowIt) {
  const auto debug = line("37mDEBUG\x1b[0m d");
  const auto info = line("36mINFO\x1b[0m i");
  const auto warning = line("33mWARNING\x1b[0m w");
  const auto error = line("31mERROR\x1b[0m e");
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"trace", {debug, info, warning, error}}, {"Info", {".", info, warning, error}},
      {"WARN", {".", ".", warning, error}},     {"loud", {".", ".", warning, error}},
      {"error", {".", ".", ".", error}},        {"fatal", {".", ".", "."}},
  };
  // A hidden line sends "." in its place, so "error" gives three dots and then the line. A hidden
  // error line sends nothing, hence three replies at "fatal" and not four. The unknown level
  // "loud" acts as a warning level.
  for (const auto& [level, expected] : cases) {
    logAtEachLevel(request(level));
    EXPECT_EQ(std::exchange(replies_, {}), expected) << level;
  }
  EXPECT_THAT(processLog(), HasSubstr(R"(invalid log level requested. Using default: not a valid )"
                                      R"(log level: \"loud\")"));
}

TEST_F(Logging, ALineLosesOneFinalLineFeedAndIsNeverCut) {
  // With the line feed added below, the text ends in two and loses one. Info takes plain text, so
  // %d stays.
  const std::string message = std::string(60, 'x') + "\n%d\n";
  Info(request("info"), message + "\n");
  EXPECT_THAT(replies_, ElementsAre("\x1b[36mINFO\x1b[0m " + message + " \n"));
}

TEST_F(Logging, TheProcessLogHasItsOwnLevelAndNamesTheRequest) {
  const Context ctx = request("debug", "100%s");
  const std::string id = IDFromContext(ctx).value();
  EXPECT_THAT(id, MatchesRegex("100%s:[0-9a-f]{8}"));
  EXPECT_NE(id, IDFromContext(request("debug", "100%s")).value());
  EXPECT_EQ(LevelFromContext(ctx).value(), Level::kDebug);

  logAtEachLevel(ctx);
  // The request asks for debug, but the process log keeps its own warning level. The requester's
  // "100%s" must come through unformatted.
  EXPECT_EQ(processLog(),
            "level=warning msg=\"[[" + id + "]] w\"\nlevel=error msg=\"[[" + id + "]] e\"\n");
}

TEST_F(Logging, OutsideARequest) {
  SetLevel(Level::kInfo);
  logAtEachLevel({});
  Info({}, "two\nlines");
  RemotePrintln({}, "lost");
  EXPECT_EQ(processLog(),
            "level=info msg=i\nlevel=warning msg=w\nlevel=error msg=e\n"
            "level=info msg=\"two\\nlines\"\n");
  EXPECT_EQ(IDFromContext({}).error().Message(), "no request ID attached to this context");
  EXPECT_EQ(LevelFromContext({}).error().Message(), "no logger attached to this context");
}

TEST_F(Logging, RemoteTextGoesToTheRequesterAlone) {
  SetLevel(Level::kTrace);
  // Even the level "panic" holds nothing back, as remote text has no level.
  const Context ctx = request("panic");
  RemotePrintf(ctx, "%d%%", 5);
  RemotePrintln(ctx, "%d");
  EXPECT_THAT(replies_, ElementsAre("5%", "%d\n"));
  EXPECT_EQ(processLog(), "");
}

TEST_F(Logging, AFailedLineIsReportedButAFailedKeepAliveIsNot) {
  const Context ctx = ContextWithLogger({}, "abc", "info", [](auto) { return Error("gone"); });
  // This sends a keep-alive, whose failure leaves no trace.
  Debug(ctx, "hidden");
  Info(ctx, "shown");
  EXPECT_EQ(processLog(), "Failed to write to log, gone\n");
}

TEST_F(Logging, ALineIsFormattedOnceIfAnybodySeesItAndOtherwiseNever) {
  struct Costly {
    // Counts its calls through the pointer, since the method is const.
    std::string String() const { return std::to_string(++*formatted); }
    int* formatted;
  };
  int formatted = 0;
  Debugf({}, "%v", Costly{&formatted});
  // The requester gets a keep-alive, which does not need the text.
  Debugf(request("info"), "%v", Costly{&formatted});
  RemotePrintf({}, "%v", Costly{&formatted});
  EXPECT_EQ(formatted, 0);
  // Both destinations show this line, yet it is formatted once.
  Warningf(request("info"), "%v", Costly{&formatted});
  EXPECT_EQ(formatted, 1);
}

TEST_F(Logging, LinesOfSeveralThreadsStayWhole) {
  const std::string message(5000, 'x');
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) {
        // Setting the level while other threads log is part of the test.
        SetLevel(Level::kInfo);
        Info({}, message);
      }
    });
  }
  // Joins the threads, so the log is complete before it is read.
  threads.clear();
  // Compares inside EXPECT_TRUE because EXPECT_EQ would print both texts, a megabyte each, on
  // failure.
  EXPECT_TRUE(processLog() == Join(std::vector(200, "level=info msg=" + message + "\n"), ""));
}

}  // namespace
}  // namespace vesk::log
