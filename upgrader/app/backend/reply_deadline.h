#pragma once

#include <gio/gio.h>
#include <sigc++/connection.h>

#include <chrono>

#include "upgrader/common/owned.h"

namespace upgrader::backend {

/// Ends a web request when its time is up, however often the service speaks meanwhile, by
/// cancelling the operation that the request waits on then.
class ReplyDeadline {
 public:
  explicit ReplyDeadline(std::chrono::seconds limit);
  ~ReplyDeadline();
  ReplyDeadline(const ReplyDeadline&) = delete;
  ReplyDeadline& operator=(const ReplyDeadline&) = delete;

  /// Hands on the cancellable of the request's next operation, cancelled at once if time is up.
  GCancellable* watch(GCancellable* operation);

  /// Throws the time-out, which is what a failure means once the time is up.
  void check() const;

 private:
  std::chrono::seconds limit_;
  bool passed_ = false;
  sigc::connection timeout_;
  common::Object<GCancellable> operation_;
};

}  // namespace upgrader::backend
