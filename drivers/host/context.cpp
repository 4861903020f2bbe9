/*
 * Records for each thread what it holds, and faults when code sleeps, returns or uses per-CPU data
 * in a state that forbids it. A SoftInterrupt stands for running on a CPU by holding that CPU's
 * mutex, so threads dealt the same CPU exclude each other.
 */
#include "drivers/host/context.h"

#include <array>
#include <atomic>
#include <utility>

#include "drivers/host/fault.h"
#include "drivers/host/hardware.h"

namespace host {
namespace {

std::array<std::mutex, NR_CPUS> cpus;

/// Threads are dealt out to the CPUs in turn.
int home_cpu() {
  static std::atomic<int> threads;
  thread_local const int cpu = threads++ % NR_CPUS;
  return cpu;
}

}  // namespace

Context& context() {
  thread_local Context current;
  return current;
}

void might_sleep() {
  require(context().atomic_depth == 0, "sleeping with a spin lock held or in an interrupt");
  require(!context().interrupts_off, "sleeping with interrupts off");
}

ModuleCall::~ModuleCall() {
  require(context() == before_, "a call returned with a lock held or interrupts switched");
}

SoftInterrupt::SoftInterrupt() : cpu_(cpus[home_cpu()]) {
  context().cpu = home_cpu();
  ++context().atomic_depth;
}

// Undoes the context before call_ is destroyed, which compares it with the state at the start.
SoftInterrupt::~SoftInterrupt() {
  --context().atomic_depth;
  context().cpu = -1;
}

}  // namespace host

unsigned long host_irq_save() { return std::exchange(host::context().interrupts_off, true); }

void local_irq_restore(unsigned long flags) {
  // Set the switch first: deliver_interrupts() does nothing while it is off.
  host::context().interrupts_off = flags != 0;
  host::deliver_interrupts();
}

int smp_processor_id() {
  host::require(host::context().cpu >= 0, "per-CPU data used by a task that may migrate");
  return host::context().cpu;
}

void cond_resched() { host::might_sleep(); }
