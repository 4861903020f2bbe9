#pragma once

#include <functional>

#include "upgrader/common/task.h"
#include "upgrader/common/variant.h"

namespace upgrader::daemon {

/// One signal of daemon_interface.xml, ready to be sent.
struct Signal {
  const char* name;
  common::Variant arguments;
};

using SignalSender = std::function<void(const Signal&)>;

/// What one method call starts.
class Operation {
 public:
  virtual ~Operation() = default;

  /// Called once. Its result is the terminal signal, so there is exactly one: a failure is such a
  /// signal too, never an exception.
  virtual common::Task<Signal> run() = 0;
};

}  // namespace upgrader::daemon
