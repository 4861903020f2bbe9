#pragma once

#include <mutex>

#include "drivers/host/kernel.h"

namespace host {

/// What the calling thread holds, as the processor that it stands for.
struct Context {
  bool interrupts_off = false;
  int atomic_depth = 0;  ///< Spin locks and atomic sections.
  int mutexes = 0;
  int cpu = -1;  ///< Set while a `SoftInterrupt` pins the thread.

  bool operator==(const Context&) const = default;
};

Context& context();

/// Faults if the caller may not sleep.
void might_sleep();

/// Whether the calling thread holds the mutex.
bool holds(const mutex& lock);

/// Spans a call into a module, which must give back every lock it takes and leave the interrupt
/// switch as it was.
class ModuleCall {
 public:
  ModuleCall() = default;
  ModuleCall(const ModuleCall&) = delete;
  ~ModuleCall();

 private:
  Context before_ = context();
};

/// The context of the network stack's fast paths: the thread has a CPU to itself and may not
/// sleep, but a device can interrupt it.
class SoftInterrupt {
 public:
  SoftInterrupt();
  ~SoftInterrupt();

 private:
  ModuleCall call_;
  std::unique_lock<std::mutex> cpu_;
};

/// Switches the calling thread's interrupts off for a scope.
class InterruptsOff {
 public:
  InterruptsOff() = default;
  InterruptsOff(const InterruptsOff&) = delete;
  ~InterruptsOff() { local_irq_restore(flags_); }

 private:
  unsigned long flags_ = host_irq_save();
};

}  // namespace host
