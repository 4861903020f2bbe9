#include "testing/zfs-sim/faults.h"

#include <chrono>
#include <functional>
#include <thread>

#include "testing/zfs-sim/store.h"

namespace zfs_sim {
namespace {

using enum Fault::Action;

bool meets(Fault& fault, Request kind, std::string_view name) {
  const std::string_view wanted = fault.name.data();
  if (fault.action == kNone || fault.kind.value_or(kind) != kind) return false;
  if (!wanted.empty() && wanted != name) return false;
  if (fault.fired) return fault.and_later;
  fault.fired = --fault.countdown == 0;
  return fault.fired;
}

bool paused() {
  const auto fault = Store().controls().fault;
  return fault.action == kPause && fault.fired;
}

}  // namespace

void admit(Request kind, std::string_view name) {
  Fault fault;
  std::function<void()> action;
  {
    Store store;
    ++store.controls().requests.at(static_cast<std::size_t>(kind));
    if (!meets(store.controls().fault, kind, name)) return;
    fault = store.controls().fault;
    action = store.action();
  }
  if (fault.action == kFail) throw Refusal(static_cast<int>(fault.argument), std::string(name));
  if (fault.action == kDelay) {
    std::this_thread::sleep_for(std::chrono::milliseconds(fault.argument));
  }
  if (fault.action == kCall && action) action();
  while (fault.action == kPause && paused()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace zfs_sim
