/*
 * Hands out the lowest free number from a sorted list with one node for each number in use,
 * guarded by the allocator's spin lock.
 */
#include <cerrno>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"
#include "drivers/host/memory.h"

/// A number in use, on a list in rising order. Each is an allocation, so each can fail and leak.
struct host_id {
  unsigned number;
  host_id* next;
};

namespace {

class Locked {
 public:
  explicit Locked(ida& ids) : lock_(ids.lock) { spin_lock(&lock_); }
  ~Locked() { spin_unlock(&lock_); }

 private:
  // Declared first so that interrupts go off before the lock is taken, and come back on, perhaps
  // running a handler, only after it is released.
  host::InterruptsOff interrupts_off_;
  spinlock_t& lock_;
};

}  // namespace

int ida_alloc_max(struct ida* ida, unsigned max, gfp_t flags) {
  auto* id = host::allocate<host_id>(flags, "an allocated number");
  if (!id) return -ENOMEM;

  const Locked locked(*ida);
  host_id** place = &ida->taken;
  // With 0, 1 and 3 taken, this stops in front of 3 with number 2.
  for (; *place && (*place)->number == id->number; place = &(*place)->next) ++id->number;
  if (id->number > max) {
    kfree(id);
    return -ENOSPC;
  }
  id->next = *place;
  *place = id;
  return static_cast<int>(id->number);
}

void ida_free(struct ida* ida, unsigned number) {
  const Locked locked(*ida);
  host_id** place = &ida->taken;
  while (*place && (*place)->number != number) place = &(*place)->next;
  host::require(*place != nullptr, "a number was freed that is not in use");
  host_id* id = *place;
  *place = id->next;
  kfree(id);
}
