// The version count is a real one, as on a 32-bit machine, and an addition is a load and then a
// store: a module that shares counters between CPUs, or reads them carelessly, gets wrong sums.

#include "drivers/host/fault.h"
#include "drivers/host/kernel.h"

namespace {

unsigned version_of(const u64_stats_sync* sync) {
  return __atomic_load_n(&sync->version, __ATOMIC_SEQ_CST);
}

bool step_to_odd(u64_stats_sync* sync) {
  return __atomic_add_fetch(&sync->version, 1, __ATOMIC_SEQ_CST) % 2 == 1;
}

}  // namespace

void u64_stats_update_begin(u64_stats_sync* sync) {
  host::require(step_to_odd(sync), "two writers updated one set of counters at once");
}

void u64_stats_update_end(u64_stats_sync* sync) {
  host::require(!step_to_odd(sync), "an update of counters ended that had not begun");
}

void u64_stats_add(u64_stats_t* counter, unsigned long amount) {
  __atomic_store_n(&counter->value, u64_stats_read(counter) + amount, __ATOMIC_SEQ_CST);
}

void u64_stats_inc(u64_stats_t* counter) { u64_stats_add(counter, 1); }

u64 u64_stats_read(const u64_stats_t* counter) {
  return __atomic_load_n(&counter->value, __ATOMIC_SEQ_CST);
}

unsigned u64_stats_fetch_begin(const u64_stats_sync* sync) { return version_of(sync); }

bool u64_stats_fetch_retry(const u64_stats_sync* sync, unsigned version) {
  return version % 2 == 1 || version_of(sync) != version;
}
