#include "upgrader/app/backend/reply_deadline.h"

#include <glibmm/main.h>

#include <string>

#include "upgrader/common/error.h"

namespace upgrader::backend {

ReplyDeadline::ReplyDeadline(std::chrono::seconds limit)
    : limit_(limit),
      timeout_(Glib::signal_timeout().connect(
          [this] {
            passed_ = true;
            if (operation_) g_cancellable_cancel(operation_.get());
            return false;
          },
          static_cast<unsigned>(std::chrono::milliseconds(limit).count()))) {}

ReplyDeadline::~ReplyDeadline() { timeout_.disconnect(); }

GCancellable* ReplyDeadline::watch(GCancellable* operation) {
  operation_ = common::retain(operation);
  if (passed_) g_cancellable_cancel(operation);
  return operation;
}

void ReplyDeadline::check() const {
  if (!passed_) return;
  throw common::io_error(
      G_IO_ERROR_TIMED_OUT,
      "The web service took longer than " + std::to_string(limit_.count()) + " seconds to reply");
}

}  // namespace upgrader::backend
