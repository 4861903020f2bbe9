/*
 * Holds the app's handling of the web service against bad replies and failed connections. The
 * parsing tests give reply texts straight to the response types. The reporting tests run a
 * StatusReporter whose HTTP client and timer are the fixture itself, which records the forms sent
 * and adds up the pauses instead of waiting.
 */
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <deque>

#include "upgrader/app/backend/status_reporter.h"
#include "upgrader/common/error.h"

namespace upgrader::backend {
namespace {

using common::Task;
using namespace std::chrono_literals;

// Glib::init sets up the tables by which glibmm turns a GError into the exception that the tests
// expect.
class WebServiceReplies : public testing::Test {
  void SetUp() override { Glib::init(); }
};

TEST_F(WebServiceReplies, TextThatIsNotJsonIsAnErrorAndAnyOtherNonObjectIsNoRecord) {
  // A web page, an object cut short, a string that is not UTF-8, and nesting a million deep, which
  // must end in an error and not exhaust the stack.
  for (const std::string& body : {std::string("<html>502</html>"), std::string(R"({"success": tr)"),
                                  std::string("{\"a\": \"\xff\"}"), std::string(1'000'000, '[')}) {
    EXPECT_THROW(UpgradeOptionsResponse::parse(body), Glib::Error) << body.substr(0, 20);
  }
  for (const char* body : {"", " \n", "null", "[]", "7", R"("success")"}) {
    EXPECT_FALSE(UpgradeOptionsResponse::parse(body)) << body;
    EXPECT_FALSE(UpgradeInstructionsResponse::parse(body)) << body;
    EXPECT_FALSE(ReportUpgradeResponse::parse(body)) << body;
  }
}

TEST_F(WebServiceReplies, OptionsOfTheWrongTypeAreDroppedOrKeepTheirDefaults) {
  // A field of the wrong type keeps its default, so the second case expects one default option,
  // `{{}}`. One element that is no object empties the whole list, as in the third.
  const std::pair<std::string, UpgradeOptions> cases[] = {
      {R"([{"code": "9", "name": "Nine", "minimal": true, "x": 1}, {"code": "10", "beta": true}])",
       {{.code = "9", .name = "Nine", .minimal = true}, {.code = "10", .beta = true}}},
      {R"([{"code": 9, "name": null, "minimal": "true", "beta": []}])", {{}}},
      {R"([{"code": "9"}, "10"])", {}},
      {R"({"code": "9"})", {}},
      {"null", {}},
  };
  for (const auto& [list, expected] : cases) {
    EXPECT_EQ(UpgradeOptionsResponse::parse(R"({"upgrades": )" + list + "}")->upgrades, expected)
        << list;
  }
}

TEST_F(WebServiceReplies, ANameIsValidUtf8WhateverItsEscapesSpell) {
  // The raw string leaves the escapes to the JSON parser. \377 spells the byte ff, which is
  // replaced by U+FFFD; for the lone surrogate only the validity of the result is fixed.
  const auto reply = UpgradeOptionsResponse::parse(
      R"({"upgrades": [{"name": "a\377b"}, {"name": "half a pair: \ud800  ."}]})");
  EXPECT_EQ(reply->upgrades.at(0).name, "a\uFFFDb");
  EXPECT_TRUE(g_utf8_validate(reply->upgrades.at(1).name.c_str(), -1, nullptr));
}

TEST_F(WebServiceReplies, OnlyACompleteInstructionsReplyStartsAnAttempt) {
  const auto good = UpgradeInstructionsResponse::parse(
      R"({"success": true, "upgradeAttemptID": "a1", "instructions": {"restartRequired": true}})");
  EXPECT_TRUE(good->can_start_attempt());
  EXPECT_TRUE(good->restart_required);
  // The instructions are text written anew from the parsed object, hence the line feeds and
  // spacing that the reply lacked.
  EXPECT_EQ(good->instructions, "{\n  \"restartRequired\" : true\n}");

  // Each body spoils one condition: success, the type of the attempt's ID, the type of the
  // instructions, or their presence.
  for (const char* body : {R"({"success": false, "upgradeAttemptID": "a1", "instructions": {}})",
                           R"({"success": true, "upgradeAttemptID": 1, "instructions": {}})",
                           R"({"success": true, "upgradeAttemptID": "a1", "instructions": "{}"})",
                           R"({"success": true, "upgradeAttemptID": "a1"})"}) {
    EXPECT_FALSE(UpgradeInstructionsResponse::parse(body)->can_start_attempt()) << body;
  }
}

TEST(OfferedOptions, EndBeforeTheFirstTestUpgradeUnlessThoseAreWanted) {
  // Without test upgrades the list stops at "b", so "c" is not offered although it is no beta
  // itself.
  const UpgradeOptions options{{.code = "a"}, {.code = "b", .beta = true}, {.code = "c"}};
  EXPECT_EQ(offered_options(options, false), UpgradeOptions{options[0]});
  EXPECT_EQ(offered_options(options, true), options);
}

/// Gives the prepared replies in turn, and is unreachable after them. Pauses take no time.
class Reporting : public WebServiceReplies, public HttpClient, public common::Timer {
 protected:
  // The scope lasts only for this statement. That is enough because neither fetch nor nap ever
  // suspends to wait.
  void run(Task<> task) { common::TaskScope().spawn(std::move(task)); }

  std::deque<std::string> replies_;
  std::vector<std::string> forms_;
  std::chrono::milliseconds waited_{};
  StatusReporter reporter_{*this, *this, "a1"};

 private:
  Task<std::string> fetch(std::string /*path*/, std::optional<std::string> form) override {
    // value() throws for a request without a form, so a report must carry one.
    forms_.push_back(form.value());
    if (replies_.empty()) throw common::io_error(G_IO_ERROR_HOST_UNREACHABLE, "No route to host");
    const std::string reply = replies_.front();
    replies_.pop_front();
    co_return reply;
  }

  Task<> nap(std::chrono::milliseconds interval) override {
    waited_ += interval;
    co_return;
  }
};

TEST_F(Reporting, RepeatsAfterEveryKindOfFailureUntilAccepted) {
  replies_ = {"", "<html>", R"({"success": false, "error": "busy"})", R"({"success": true})"};
  run(reporter_.report_error("a&b=c\n"));

  EXPECT_TRUE(reporter_.reported());
  // The separators within the message are escaped, "&" as %26 and "=" as %3D, so they cannot start
  // another field.
  const std::string form = "upgrade-attempt-id=a1&status=error&error-information=a%26b%3Dc%0A";
  EXPECT_EQ(forms_, std::vector(4, form));
  // Four sendings have three pauses between them, of five seconds each.
  EXPECT_EQ(waited_, 15s);
}

TEST_F(Reporting, AllReportsOfAnAttemptShareFiveRepeats) {
  // One sending and five repeats make 6 forms. The second report finds no repeats left and adds a
  // single form, so the pauses stay at 5 times 5 s.
  run(reporter_.report_succeeded());
  EXPECT_EQ(forms_.size(), 6);
  run(reporter_.report_succeeded());
  EXPECT_EQ(forms_.size(), 7);
  EXPECT_EQ(waited_, 25s);
  EXPECT_FALSE(reporter_.reported());
}

}  // namespace
}  // namespace upgrader::backend
