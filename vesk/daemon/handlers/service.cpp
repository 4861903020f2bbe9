/*
 * Serves the calls about the daemon itself: version, health, configuration, log level, profiles
 * and shutdown. Status, Refresh and Reload take the request lock for writing, since they work on
 * the model. The other handlers leave it alone and so do not wait for a change that holds it.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <tuple>

#include "vesk/config/config.h"
#include "vesk/daemon/handlers/handlers.h"
#include "vesk/log/log.h"

namespace vesk::daemon::handlers {
namespace {

using namespace std::chrono_literals;

constexpr auto kStatusLimit = 3s;
constexpr auto kStopDelay = 2s;

/// Well under the 4 MiB that a gRPC client accepts by default.
constexpr std::size_t kTraceChunk = std::size_t{256} << 10;

// The lock is a temporary that ends with its statement, so it is free again before the error is
// handed back. Waiting for it counts towards kStatusLimit: behind a change that takes 5 s more,
// Status reports a failure after 3 s.
Result<> checkBoot(const Call& call) {
  log::Infof(call.Ctx(), "Requesting vesk daemon status");
  const auto prepared = call.LockForWriting()->EnsureBoot(call.Ctx());
  if (!prepared) return prepared.error();
  return {};
}

void sleepUnlessCancelled(const Context& ctx, std::chrono::seconds duration) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  // The predicate stays false, so a spurious wakeup does not end the sleep; the duration or a stop
  // request on the context's token does. The mutex is local because it protects nothing and only
  // serves the interface of wait_for.
  std::condition_variable_any().wait_for(lock, ctx.Token(), duration, [] { return false; });
}

}  // namespace

Result<> Version(const Call& call, const Empty& /*request*/) {
  log::Infof(call.Ctx(), "Retrieving version of daemon");
  VersionResponse reply;
  reply.set_version(std::string(config::ProgramVersion));
  std::ignore = call.Send(std::move(reply));
  return {};
}

Result<> Status(const Call& call, const Empty& /*request*/) {
  // The caller gets its answer in time, but this thread stays with the check. So all that the check
  // uses lives on, and a stop waits for it.
  auto check = std::async(std::launch::async, [&] { return checkBoot(call); });
  if (check.wait_for(kStatusLimit) == std::future_status::timeout) {
    // This answers the client early, but get() below still blocks until the check is done.
    call.End(Fail("No response within few seconds"));
  }
  return check.get();
}

Result<> Refresh(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Requesting a refresh");
  return machines->Refresh(call.Ctx());
}

Result<> Reload(const Call& call, const Empty& /*request*/) {
  const auto machines = call.LockForWriting();
  log::Infof(call.Ctx(), "Reloading daemon configuration");
  return machines->Reload(call.Ctx());
}

Result<> LoggingLevel(const Call& call, const LoggingLevelRequest& request) {
  log::Infof(call.Ctx(), "Setting logging level to %d", request.logginglevel());
  config::SetVerboseMode(request.logginglevel());
  return {};
}

Result<> Trace(const Call& call, const TraceRequest& request) {
  log::Infof(call.Ctx(), "Requesting %s profiling", request.type());
  // A negative duration counts as 0, so the capture stops as soon as it has started.
  const std::chrono::seconds duration(std::max(request.duration(), 0));
  const std::string capture = VESK_TRY(call.server().profiler().Capture(
      request.type(), [&] { sleepUnlessCancelled(call.Ctx(), duration); }));

  // A capture of 600 KiB goes out as 256, 256 and 88 KiB; an empty one sends no message at all.
  for (std::size_t at = 0; at < capture.size(); at += kTraceChunk) {
    TraceResponse reply;
    reply.set_trace(capture.substr(at, kTraceChunk));
    std::ignore = call.Send(std::move(reply));
  }
  return {};
}

Result<> DaemonStop(const Call& call, const Empty& /*request*/) {
  log::Infof(call.Ctx(), "Requesting vesk daemon stop");
  // Only sets the time of the stop, so this call can return before the server goes down.
  call.server().StopAfter(kStopDelay);
  return {};
}

}  // namespace vesk::daemon::handlers
