/*
 * Keeps virtual time as one atomic count of microseconds that delays only add to, so nothing here
 * waits.
 */
#include "drivers/host/clock.h"

#include <atomic>

#include "drivers/host/kernel.h"

using std::chrono::microseconds;

namespace {

std::atomic<microseconds::rep> elapsed;

}  // namespace

microseconds host::now() { return microseconds(elapsed); }

void host::advance_clock(microseconds time) { elapsed += time.count(); }

void udelay(unsigned long count) { host::advance_clock(microseconds(count)); }

void mdelay(unsigned long count) { host::advance_clock(std::chrono::milliseconds(count)); }

// Part ticks are cut off: at 250 Hz, 10 ms is 2 ticks.
unsigned long host_jiffies() { return host::now() * HZ / std::chrono::seconds(1); }
