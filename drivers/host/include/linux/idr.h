/* An allocator of small numbers, with a spin lock of its own. */
#pragma once

#include "slab.h"
#include "spinlock.h"

struct ida {
	spinlock_t lock;
	struct host_id *taken;
};

#define DEFINE_IDA(name) struct ida name = { .lock = { HOST_LOCK_INIT } }

/* Returns the lowest free number, -ENOSPC or -ENOMEM. */
int ida_alloc_max(struct ida *ida, unsigned int max, gfp_t flags);
void ida_free(struct ida *ida, unsigned int id);
