/*
 * Runs coroutine tasks in a TaskScope, settles the events they wait for by hand, and compares the
 * story or result they leave. An outcome climbs from the event through doubled into record, which
 * writes it down. The later tests take the scope away at a wait, or let an exception escape, and
 * the last one turns the GLib main loop. Coroutines refer to the caller's string, so it has to
 * live until they end.
 */
#include "upgrader/common/task.h"

#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "upgrader/common/error.h"
#include "upgrader/common/event.h"
#include "upgrader/common/gio_async.h"
#include "upgrader/common/timer.h"

namespace upgrader::common {
namespace {

Task<int> doubled(Event<int> event) { co_return 2 * co_await event; }

Task<> record(Event<int> event, std::string& story) {
  // A shared_ptr to null still runs its deleter, so " unwound" is written when the frame goes,
  // whether the body ended or was destroyed at a wait.
  const std::shared_ptr<void> local(nullptr, [&](void*) { story += " unwound"; });
  story += "started";
  try {
    story += " " + std::to_string(co_await doubled(event));
  } catch (const Glib::Error& error) {
    story += " " + error.what().raw();
  }
}

TEST(Task, TheFirstOutcomeOfAnEventReachesTheOutermostAwaiter) {
  TaskScope scope;
  std::string early;
  const Event<int> happened;
  // Settled before the wait: the later failure is ignored, and 2 * 1 = 2 is on record when spawn
  // returns.
  happened.set(1);
  happened.fail(io_error(G_IO_ERROR_FAILED, "too late"));
  scope.spawn(record(happened, early));
  EXPECT_EQ(early, "started 2 unwound");

  std::string late;
  const Event<int> pending;
  scope.spawn(record(pending, late));
  EXPECT_EQ(late, "started");
  pending.fail(io_error(G_IO_ERROR_FAILED, "broken"));
  pending.set(2);
  EXPECT_EQ(late, "started broken unwound");
}

TEST(Task, AWaitingTaskIsUnwoundWithItsScopeAndNeverResumes) {
  std::string story;
  const Event<int> event;
  // The temporary scope dies at the end of this statement, while record waits.
  TaskScope().spawn(record(event, story));
  EXPECT_EQ(story, "started unwound");
  event.set(1);
  EXPECT_EQ(story, "started unwound");
}

Task<> destroy_own_scope(std::unique_ptr<TaskScope>& scope, Event<> first, Event<int> second,
                         std::string& story) {
  co_await first;
  // This destroys the scope that owns the running coroutine. The frame has to survive until the
  // wait inside record, which is why "started" is still written.
  scope.reset();
  co_await record(second, story);
}

TEST(Task, ATaskThatDestroysItsScopeRunsOnlyUntilItsNextWait) {
  std::string story;
  auto scope = std::make_unique<TaskScope>();
  const Event<> first;
  const Event<int> second;
  scope->spawn(destroy_own_scope(scope, first, second, story));
  first.set();
  second.set(1);
  EXPECT_EQ(story, "started unwound");
}

Task<> fail_with(const char* message) {
  // Suspends nothing, but makes this a coroutine, so the throw reaches the task and not the caller
  // of fail_with.
  co_await std::suspend_never();
  throw io_error(G_IO_ERROR_FAILED, message);
}

TEST(Task, AnEscapedExceptionIsLoggedWithItsPlace) {
  testing::internal::CaptureStderr();
  TaskScope().spawn(fail_with("nobody caught this"));
  const auto log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_pattern_match_simple("*CRITICAL*: task:*: nobody caught this\n", log.c_str()))
      << log;
}

Task<> nap_then_start(Object<GTask>& operation, int& result) {
  co_await MainLoopTimer().nap(std::chrono::milliseconds(1));
  // The tail is what g_task_new takes after the source object: cancellable, callback and user
  // data.
  const auto ready =
      co_await gio_async([&](auto... tail) { operation.reset(g_task_new(nullptr, tail...)); });
  result = static_cast<int>(checked(g_task_propagate_int, G_TASK(ready.get())));
}

TEST(GioAsync, GivesTheResultOrIsCancelledWithItsScope) {
  Glib::init();
  for (const bool abandon : {false, true}) {
    TaskScope scope;
    Object<GTask> operation;
    int result = 0;
    scope.spawn(nap_then_start(operation, result));
    while (!operation) g_main_context_iteration(nullptr, TRUE);
    if (abandon) scope.cancel();

    // The operation completes in both rounds, so its callback also arrives after a cancel and must
    // then leave result at 0.
    g_task_return_int(operation.get(), 7);
    while (!g_task_get_completed(operation.get())) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(result, abandon ? 0 : 7);
    EXPECT_EQ(g_cancellable_is_cancelled(g_task_get_cancellable(operation.get())), abandon);
  }
}

}  // namespace
}  // namespace upgrader::common
