/*
 * Tests when the daemon stops and how its request lock shares access, using real threads and
 * clocks. The Idler tests record the moment its callback runs, and the server test asks the same
 * of a whole server on a Unix socket. Durations are checked as lower bounds, so a slow machine
 * does not break them.
 */
#include "vesk/daemon/server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <latch>

#include "testing/zfs-sim/simulator.h"
#include "vesk/rpc/client.h"

namespace vesk::daemon {
namespace {

using namespace std::chrono_literals;
using Clock = Idler::Clock;

TEST(Idler, WaitsForTheLastCallAndThenTheWholeTimeout) {
  constexpr auto kTimeout = 500ms;
  std::promise<Clock::time_point> stop;
  auto stopped = stop.get_future();
  // A promise can be set once, so a second run of the callback would throw.
  Idler idler(kTimeout, [&] { stop.set_value(Clock::now()); });

  const auto end_first = idler.TrackRequest();
  const auto end_second = idler.TrackRequest();
  end_first();
  // One call is still in flight. A timer started by the end of the first would have fired within
  // this wait.
  EXPECT_EQ(stopped.wait_for(2 * kTimeout), std::future_status::timeout);

  // Read before the call ends, so the measured span cannot come out shorter than the idler's own
  // wait.
  const auto last_ended = Clock::now();
  end_second();
  EXPECT_GE(stopped.get() - last_ended, kTimeout);
  idler.TrackRequest()();  // A latecomer does not wait for the timer that has gone.
}

TEST(Idler, StopsAtTheEarliestTimeSetWhateverIsInFlight) {
  std::promise<Clock::time_point> stop;
  Idler idler(1h, [&] { stop.set_value(Clock::now()); });
  const auto never_ended = idler.TrackRequest();
  const auto asked = Clock::now();
  idler.StopAfter(50ms);
  // A later time must not replace the earlier one, or the get below would block for an hour.
  idler.StopAfter(1h);
  EXPECT_GE(stop.get_future().get() - asked, 50ms);
}

TEST(RequestLock, AWriterGetsInBetweenReadersThatAlwaysOverlap) {
  Timeline timeline;
  RequestLock<bool> written(false, timeline);
  std::latch all_reading(8);
  // Declared last, so the threads are joined before the latch and the lock they use are destroyed.
  std::vector<std::jthread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      // Readers hold the lock while they sleep, so some reader nearly always has it. They leave
      // once the writer has got in, and the latch may be counted down just once by each.
      for (bool first = true;; first = false) {
        const auto held = written.Read({});
        if (first) all_reading.arrive_and_wait();
        if (*held) return;
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  all_reading.wait();
  *written.Write({}) = true;
}

TEST(Server, StopsWhenIdleButNotDuringACallAndCanStartAgain) {
  constexpr auto kTimeout = 2s;
  const std::string path = "/run/idle.sock";
  log::SetLevel(log::Level::kWarning);
  {
    const auto server = Server::New(path, {.timeout = kTimeout}).value();
    auto served = std::async(std::launch::async, [&] { return server->Listen(); });

    zfs_sim::Simulator sim(zfs_sim::Simulator::Start::kAsItIs);
    // Holds the refresh below in flight for longer than the idle timeout, until clear_fault.
    sim.pause({});
    const auto client = rpc::NewVeskUnixSocketClient(path, log::Level::kWarning);
    const auto slow = client.Call({}, rpc::kRefresh, Empty());
    EXPECT_TRUE(slow);
    EXPECT_EQ(served.wait_for(kTimeout + 500ms), std::future_status::timeout);
    EXPECT_TRUE(client.Call({}, rpc::kVersion, Empty()));

    const auto released = Clock::now();
    sim.clear_fault();
    EXPECT_TRUE(served.get());
    EXPECT_GE(Clock::now() - released, kTimeout);
  }
  EXPECT_TRUE(Server::New(path, {.timeout = 1ms}).value()->Listen());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vesk::daemon
