/*
 * Checks what a caller receives from a call, namely results, log text and errors, and how calls
 * end through cancellation, an early end or the server's stop. serve starts the server on its own
 * thread with the test's handler, start opens a stream, finish reads it to its end, and stop waits
 * until the server has returned. The tests at the end cover CallQuota by itself, whose places are
 * held for as long as their tickets live.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <latch>
#include <semaphore>

#include "vesk/log/log.h"
#include "vesk/log/request.h"
#include "vesk/rpc/client.h"
#include "vesk/rpc/server.h"
#include "vesk/rpc/unix_socket.h"

namespace vesk::rpc {
namespace {

using Handler = std::function<Result<>(const Call&)>;

Result<> sendStates(const Call& call, std::string states) {
  DumpStatesResponse reply;
  reply.set_states(std::move(states));
  return call.Send(std::move(reply));
}

/// A real server and client on a real socket. DumpStates does what the test says.
class Calls : public testing::Test {
 protected:
  void serve(Handler handler) {
    log::SetLevel(log::Level::kError);
    const auto route = [handler](const Call& call, const auto&) { return handler(call); };
    server_ = *RegisterServer({.routes = {{kDumpStates.name, &Empty::default_instance(), route}},
                               .TrackRequest = [] { return [] {}; }});
    // Serve blocks and so gets a thread. Its socket is opened here beforehand, so a client can
    // connect as soon as this method returns.
    served_ = std::async(std::launch::async, &Server::Serve, server_.get(), *UnixListen(path_));
  }

  void TearDown() override {
    // Taking the result in stop leaves the future invalid, so a test that has stopped its server
    // is not stopped a second time.
    if (served_.valid()) stop();
    std::filesystem::remove(path_);
  }

  void stop() {
    server_->Stop();
    EXPECT_TRUE(served_.get());
  }

  Result<ClientStream<DumpStatesResponse>> start(const Context& ctx = {}) {
    return client_.Call(ctx, kDumpStates, Empty());
  }

  // Joins the states of all replies. An error at the start or midway is returned in place of what
  // was read so far.
  static Result<std::string> finish(Result<ClientStream<DumpStatesResponse>> started) {
    auto stream = VESK_TRY(std::move(started));
    std::string states;
    for (DumpStatesResponse reply; VESK_TRY(stream.Recv(reply)) != Received::kEnd;) {
      states += reply.states();
    }
    return states;
  }

  const std::string path_ = Sprintf("%svesk-%d.sock", testing::TempDir(), getpid());
  // At this level the informational lines that handlers log do not reach the caller, while text
  // from RemotePrintf does.
  const VeskLogClient client_ = NewVeskUnixSocketClient(path_, log::Level::kWarning);
  std::unique_ptr<Server> server_;
  std::future<Result<>> served_;
};

TEST_F(Calls, CarryTheLogAtTheCallersLevelBesideTheResult) {
  serve([](const Call& call) {
    log::Infof(call.Ctx(), "hidden");
    log::RemotePrintf(call.Ctx(), "no line feed");
    // The lone byte is not valid UTF-8, so it has to arrive as the replacement character.
    return sendStates(call, *log::IDFromContext(call.Ctx()) + "\xff");
  });
  testing::internal::CaptureStderr();
  const auto first = finish(start()).value();
  const auto second = finish(start()).value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no line feedno line feed");
  // Two calls of one client share the first 9 characters of their request ID and differ in the
  // rest. The ID is 17 characters long, which is where the replaced byte is looked for.
  EXPECT_EQ(first.substr(0, 9), second.substr(0, 9));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(17), "\uFFFD");
}

TEST_F(Calls, CarryResultsErrorsAndConfirmationsOfAnyLength) {
  const std::string text(20 << 20, 'x');
  std::atomic<int> turn = 0;
  serve([&](const Call& call) -> Result<> {
    // The turn decides the outcome: first a result of 20 MiB, then a plain error, then a question
    // that is wrapped in another error.
    if (++turn == 1) return sendStates(call, text);
    if (turn == 2) return Error(text.substr(0, 100'000));
    return Wrap(Error("").WithKind(UserConfirmationNeeded{text}), "wrapped: ");
  });
  // Compared inside EXPECT_TRUE, so that a failure does not print the whole text.
  EXPECT_TRUE(finish(start()).value() == text);

  const Error plain = finish(start()).error();
  EXPECT_TRUE(plain.Message() == text.substr(0, 100'000));
  EXPECT_FALSE(plain.Is<Code>());

  testing::internal::CaptureStderr();
  const Error question = finish(start()).error();
  const std::string sent_ahead = testing::internal::GetCapturedStderr();
  EXPECT_EQ(question.Message(), "UserConfirmationNeeded");
  EXPECT_TRUE(HasCode(question, Code::kFailedPrecondition));
  ASSERT_TRUE(question.Is<UserConfirmationNeeded>());
  // A long explanation travels in two parts, the beginning as log text and the rest with the
  // error. Only together do they make up the original.
  EXPECT_TRUE(sent_ahead + question.As<UserConfirmationNeeded>()->explanation == text);
}

TEST_F(Calls, TellAnAbsentDaemonFromOneThatRefusesTheCall) {
  // Nothing listens on the socket yet.
  EXPECT_TRUE(HasCode(start().error(), Code::kUnavailable));
  // The handler may be null, since the call below is for a method without a route and never gets
  // to it.
  serve(nullptr);
  EXPECT_EQ(client_.Call({}, kVersion, Empty()).error().Message(),
            "no request ID found on server header");
}

TEST_F(Calls, AreCancelledOnBothSides) {
  std::latch cancelled(1);
  serve([&](const Call& call) -> Result<> {
    // If the cancellation has already happened, the callback runs at once, so the handler cannot
    // miss it.
    const std::stop_callback on_cancel(call.Ctx().Token(), [&] { cancelled.count_down(); });
    cancelled.wait();
    return {};
  });
  const auto [ctx, cancel] = Context().WithCancel();
  auto stream = start(ctx);
  cancel();
  EXPECT_TRUE(finish(std::move(stream)).error().Is<Cancellation>());
  // Stops here and not in TearDown, because the handler refers to the latch, which is gone once
  // the test body returns.
  stop();
}

TEST_F(Calls, CanBeCancelledWhileNobodyAnswers) {
  // The socket listens but no server accepts, so a client can connect and then gets no answer.
  const auto never_accepting = UnixListen(path_);
  const auto [ctx, cancel] = Context().WithCancel();
  auto started = std::async(std::launch::async, [&] { return start(ctx).error(); });
  cancel();
  EXPECT_TRUE(started.get().Is<Cancellation>());
}

TEST_F(Calls, MayEndBeforeTheirHandlerWhichTheStopAwaits) {
  std::binary_semaphore proceed(0);
  std::atomic<bool> handler_returned = false;
  serve([&](const Call& call) -> Result<> {
    // Answers the caller while the handler is still running.
    call.End(Error("too slow"));
    proceed.acquire();
    log::Infof(call.Ctx(), "into the void");
    EXPECT_FALSE(sendStates(call, "late"));
    handler_returned = true;
    return {};
  });
  EXPECT_EQ(finish(start()).error().Message(), "too slow");
  // The handler is still held at this point, so Stop must return without waiting for it; otherwise
  // proceed would never be released. The waiting is done by stop, through the result of Serve.
  server_->Stop();
  proceed.release();
  stop();
  EXPECT_TRUE(handler_returned);
}

TEST_F(Calls, ThatAreNotReadHoldUpNeitherTheirHandlerNorTheStop) {
  std::latch handler_returned(1);
  serve([&](const Call& call) {
    // About 30 MB of log text that the client never reads. The handler must still come to its end.
    for (int i = 0; i < 3000; ++i) log::RemotePrintln(call.Ctx(), std::string(10'000, 'x'));
    auto sent = sendStates(call, "result");
    handler_returned.count_down();
    return sent;
  });
  // Kept until the end of the test, so that the call stays open on the client's side.
  const auto unread = start();
  ASSERT_TRUE(unread);
  handler_returned.wait();
  stop();
}

TEST(CallQuota, BoundsEachUserAndAllOfThemButNeverRoot) {
  CallQuota quota;
  std::vector<std::shared_ptr<CallQuota::Ticket>> tickets;
  const auto admitted = [&](uid_t uid) {
    std::size_t count = 0;
    // The limit ends the loop for root, who is never refused.
    for (; count < 1000; ++count) {
      auto ticket = quota.Admit(uid);
      if (!ticket) break;
      tickets.push_back(*ticket);
    }
    return count;
  };
  for (const uid_t uid : {1, 2, 3}) EXPECT_EQ(admitted(uid), CallQuota::kCalls.per_user);
  // Three users at their own limit have used up the total, so a fourth gets nothing.
  EXPECT_EQ(admitted(4), 0);
  EXPECT_EQ(admitted(0), 1000);
  // The first ticket belongs to user 1. Dropping it frees one place, which another user can take.
  tickets.erase(tickets.begin());
  EXPECT_EQ(admitted(4), 1);
}

TEST(CallQuota, OnceClosedRefusesTheReportsThatWouldHaveToWait) {
  CallQuota quota;
  quota.Close();
  std::vector<std::shared_ptr<CallQuota::Ticket>> tickets;
  const auto has_room = [&](uid_t uid) {
    // The ticket is stored whether or not there was room, and so keeps its place until it is
    // erased.
    return tickets.emplace_back(*quota.Admit(uid))->AwaitRoomForReport({}).has_value();
  };
  // Two reports for each of three users fill all the places, and those of root come on top.
  for (const uid_t uid : {1, 1, 2, 2, 3, 3, 0, 0, 0}) EXPECT_TRUE(has_room(uid));
  EXPECT_FALSE(has_room(4));
  tickets.erase(tickets.begin());
  // A place has become free, but user 2 already holds as many as one user may, so it goes to user
  // 4.
  EXPECT_FALSE(has_room(2));
  EXPECT_TRUE(has_room(4));
}

}  // namespace
}  // namespace vesk::rpc
