/* Locks whose holder must not sleep. */
#pragma once

#include "irqflags.h"
#include "lockdep.h"

typedef struct {
	struct host_lock state;
} spinlock_t;

void spin_lock_init(spinlock_t *lock);
void spin_lock(spinlock_t *lock);
void spin_unlock(spinlock_t *lock);

/* Interrupts go off before the lock is taken and are restored only after its release, so they stay
   off while it is held. */
#define spin_lock_irqsave(lock, flags) (local_irq_save(flags), spin_lock(lock))
#define spin_unlock_irqrestore(lock, flags) \
	(spin_unlock(lock), local_irq_restore(flags))
