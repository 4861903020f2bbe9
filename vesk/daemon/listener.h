#pragma once

#include <string>
#include <utility>

#include "vesk/base/file.h"
#include "vesk/base/result.h"

namespace vesk::daemon {

/// The listening socket and, if the daemon made it, its file, which goes when this does. Until then
/// the file keeps a second daemon from starting.
class Listener {
 public:
  /// Takes the socket that systemd hands over, or else makes one at the path, open to everybody.
  static Result<Listener> Open(const std::string& path);

  Listener(Listener&& other) noexcept
      : socket_(std::move(other.socket_)), own_file_(std::exchange(other.own_file_, {})) {}
  ~Listener();

  Descriptor TakeSocket() { return std::move(socket_); }

 private:
  Listener(Descriptor socket, std::string own_file)
      : socket_(std::move(socket)), own_file_(std::move(own_file)) {}

  Descriptor socket_;
  std::string own_file_;
};

}  // namespace vesk::daemon
