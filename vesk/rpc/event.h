#pragma once

#include <sys/eventfd.h>

#include <cerrno>
#include <utility>

#include "vesk/base/file.h"
#include "vesk/base/result.h"

namespace vesk::rpc {

/// A flag that any thread may set and that poll can wait for. It stays set.
class Event {
 public:
  static Result<Event> New() {
    Descriptor fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd) return SystemError(errno);
    return Event(std::move(fd));
  }

  void Set() const { eventfd_write(fd_.Get(), 1); }
  int Get() const { return fd_.Get(); }

 private:
  explicit Event(Descriptor fd) : fd_(std::move(fd)) {}

  Descriptor fd_;
};

}  // namespace vesk::rpc
