/*
 * Implements spinlocks and mutexes over one kind of lock, whose owner is the address of the
 * holding thread's context, or null when it is free. Both go through acquire and release, which
 * fault on misuse, and then adjust a count in the context. Only a mutex first calls might_sleep,
 * as its taker may have to wait.
 */
#include <atomic>
#include <thread>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"

using host::context;
using host::require;

namespace {

// A thread is known by the address of its context.
bool owned_here(const host_lock& lock) {
  return __atomic_load_n(&lock.owner, __ATOMIC_RELAXED) == &context();
}

void acquire(host_lock& lock) {
  require(lock.initialised, "a lock was used before it was initialised");
  require(!owned_here(lock), "a lock was taken twice");
  const std::atomic_ref owner(lock.owner);
  // A failed exchange writes the present owner into nobody. Without the reset to null, the next
  // try could take the lock from its holder.
  for (const void* nobody = nullptr; !owner.compare_exchange_weak(nobody, &context());
       nobody = nullptr) {
    std::this_thread::yield();
  }
}

void release(host_lock& lock) {
  require(owned_here(lock), "a lock was released by one who does not hold it");
  std::atomic_ref(lock.owner).store(nullptr);
}

}  // namespace

bool host::holds(const mutex& lock) { return owned_here(lock.state); }

void spin_lock_init(spinlock_t* lock) { lock->state = HOST_LOCK_INIT; }

void spin_lock(spinlock_t* lock) {
  acquire(lock->state);
  ++context().atomic_depth;
}

void spin_unlock(spinlock_t* lock) {
  release(lock->state);
  --context().atomic_depth;
}

void mutex_init(struct mutex* mutex) { mutex->state = HOST_LOCK_INIT; }

void mutex_lock(struct mutex* mutex) {
  host::might_sleep();
  acquire(mutex->state);
  ++context().mutexes;
}

void mutex_unlock(struct mutex* mutex) {
  release(mutex->state);
  --context().mutexes;
}
