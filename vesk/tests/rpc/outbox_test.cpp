/*
 * Checks the queue between a handler, which puts in log text, results and an end, and a reader,
 * which takes them out in order. The tests fill an Outbox and empty it through takeAll, which
 * turns the items into strings that are easy to compare. The last test instead follows one header
 * from SendHeader to the moment the handler may go on.
 */
#include "vesk/rpc/outbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "vesk/rpc/vesk.pb.h"

namespace vesk::rpc {
namespace {

using Texts = std::vector<std::string>;

/// Empties the outbox. A result shows as its version, in brackets.
Texts takeAll(Outbox& outbox) {
  Texts texts;
  // Take returns nothing once the queue is empty, which ends the loop.
  while (const auto item = outbox.Take(nullptr)) {
    VersionResponse reply;
    if (const auto* sent = std::get_if<Outbox::Reply>(&*item)) {
      EXPECT_TRUE(reply.ParseFromString(sent->encoded));
      texts.push_back(reply.has_log() ? reply.log() : "[" + reply.version() + "]");
    } else {
      texts.emplace_back("end");
    }
  }
  return texts;
}

// Results go into the outbox already encoded.
std::string result(const std::string& version) {
  VersionResponse reply;
  reply.set_version(version);
  return reply.SerializeAsString();
}

TEST(Outbox, SendsOnlyLogTextThatIsWorthAReply) {
  Outbox outbox;
  // Empty text is dropped, and so is a keep-alive dot while other text is waiting. The invalid
  // byte is replaced. Once the outbox is empty, a dot gets through again.
  for (const char* text : {"", ".", ".", "caf\xe9\n", "."}) ASSERT_TRUE(outbox.SendLog(text));
  EXPECT_EQ(takeAll(outbox), (Texts{".", "caf\uFFFD\n"}));
  ASSERT_TRUE(outbox.SendLog("."));
  EXPECT_EQ(takeAll(outbox), Texts{"."});
}

TEST(Outbox, ThinsAFloodOfKeepAlivesButNeverStopsThem) {
  Outbox outbox;
  int hidden_lines = 0;
  // The loop ends only when 150 dots have come out, so keep-alives that stopped altogether would
  // hang it. The counter goes up with every dot sent, so a total above 150 shows that some were
  // dropped.
  for (std::size_t sent = 0; sent < 150; ++hidden_lines) {
    ASSERT_TRUE(outbox.SendLog("."));
    sent += takeAll(outbox).size();
  }
  EXPECT_GT(hidden_lines, 150);
}

TEST(Outbox, LeavesOutLogTextBeyondItsLimitButNeverAResult) {
  Outbox outbox;
  // Fills the limit exactly and is still accepted. The two short lines after it are left out and
  // counted, while the result passes regardless.
  const std::string huge(Outbox::kLogLimit, 'x');
  for (const auto& text : {huge, std::string("a"), std::string("b")}) {
    ASSERT_TRUE(outbox.SendLog(text));
  }
  ASSERT_TRUE(outbox.SendResult(result("1.0")));

  const Texts texts = takeAll(outbox);
  ASSERT_EQ(texts.size(), 3);
  EXPECT_TRUE(texts[0] == huge);
  EXPECT_EQ(texts[1], "Log lines left out, because too much was waiting to be read: 2\n");
  EXPECT_EQ(texts[2], "[1.0]");

  // One character over the limit is too much even for an empty outbox. The notice takes the place
  // of the missing line, ahead of the next text.
  for (const auto& text : {huge + "x", std::string("c")}) ASSERT_TRUE(outbox.SendLog(text));
  EXPECT_TRUE(takeAll(outbox) ==
              (Texts{"Log lines left out, because too much was waiting to be read: 1\n", "c"}));
}

TEST(Outbox, WakesItsReaderOnceAndTakesNothingAfterTheEnd) {
  Outbox outbox;
  int wakeups = 0;
  // Finding nothing, Take keeps the callback for the next item. It is used up by that item, so the
  // later end does not call it again.
  EXPECT_FALSE(outbox.Take([&] { ++wakeups; }));
  ASSERT_TRUE(outbox.SendLog("a"));
  outbox.End({});
  // The first end counts. A second one adds nothing to the queue.
  outbox.End(Error("late"));
  EXPECT_FALSE(outbox.SendLog("b"));
  EXPECT_FALSE(outbox.SendResult(result("1.0")));
  EXPECT_EQ(wakeups, 1);
  EXPECT_EQ(takeAll(outbox), (Texts{"a", "end"}));
}

TEST(Outbox, HoldsItsHandlerUntilTheHeaderIsWrittenButNotForAnEndOrAStopOrForEver) {
  using namespace std::chrono_literals;
  // One way in which the wait in SendHeader can finish, and the error it then returns.
  struct Case {
    std::string error;  ///< Empty: the header is written.
    std::function<void(Outbox&, std::stop_source&)> then;
    std::chrono::seconds within;  ///< Of `then`.
  };
  // Half the reading time is too short for the time limit to be what ended the wait. Twice that
  // time leaves room for it to run out when nothing else happens.
  const auto soon = Outbox::kReadingTime / 2;
  const auto late = Outbox::kReadingTime * 2;
  const std::vector<Case> cases = {
      {"", [](Outbox& outbox, std::stop_source&) { outbox.HeaderWritten(); }, soon},
      {"the call has ended", [](Outbox& outbox, std::stop_source&) { outbox.Abandon(); }, soon},
      {"the daemon is stopping", [](Outbox&, std::stop_source& stop) { stop.request_stop(); },
       soon},
      {"the caller does not read what it is sent", [](Outbox&, std::stop_source&) {}, late},
  };
  for (const auto& [error, then, within] : cases) {
    Outbox outbox;
    std::stop_source stopping;
    auto sent = std::async(std::launch::async,
                           [&] { return outbox.SendHeader("id", stopping.get_token()); });
    ASSERT_EQ(sent.wait_for(100ms), std::future_status::timeout);
    const auto header = outbox.Take(nullptr);
    ASSERT_TRUE(header && std::holds_alternative<Outbox::Header>(*header));
    EXPECT_EQ(std::get<Outbox::Header>(*header).request_id, "id");
    // Taking the header does not release the handler yet; it has to be reported as written.
    ASSERT_EQ(sent.wait_for(100ms), std::future_status::timeout);

    then(outbox, stopping);
    ASSERT_EQ(sent.wait_for(within), std::future_status::ready) << error;
    const Result<> outcome = sent.get();
    EXPECT_EQ(outcome ? "" : outcome.error().Message(), error);
  }
}

}  // namespace
}  // namespace vesk::rpc
