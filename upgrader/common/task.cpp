/*
 * Runs each spawned task as a strand that its scope owns, and logs an exception that escapes it
 * instead of passing it on.
 */
#include "upgrader/common/task.h"

#include <glibmm/exception.h>

#include "upgrader/common/log.h"

namespace upgrader::common {
namespace {

Task<> log_failure_of(Task<> task) {
  try {
    co_await task;
  } catch (const Glib::Exception& error) {
    log_critical(error);
  } catch (const std::exception& error) {
    log_critical(error.what());
  }
}

}  // namespace

void detail::Strand::start() {
  root_.frame_.promise().strand = this;
  resume(root_.frame_);
}

void detail::Strand::resume(std::coroutine_handle<> frame) {
  // The frame may destroy its own scope; without this reference it would be freed while still
  // running.
  const auto alive = shared_from_this();
  frame.resume();
}

void TaskScope::spawn(Task<> task) {
  std::erase_if(strands_, [](const auto& strand) { return strand->done(); });
  strands_.push_back(std::make_shared<detail::Strand>(log_failure_of(std::move(task))));
  strands_.back()->start();
}

}  // namespace upgrader::common
