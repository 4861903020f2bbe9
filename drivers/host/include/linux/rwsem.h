/* Read-write semaphores: only the writer's half. */
#pragma once

#include "mutex.h"

struct rw_semaphore {
	struct mutex writer;
};

static inline void down_write(struct rw_semaphore *semaphore)
{
	mutex_lock(&semaphore->writer);
}

static inline void up_write(struct rw_semaphore *semaphore)
{
	mutex_unlock(&semaphore->writer);
}
