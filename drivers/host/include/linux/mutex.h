/* Locks that may sleep. */
#pragma once

#include "lockdep.h"

struct mutex {
	struct host_lock state;
};

/* A mutex defined this way starts initialised and unowned, without mutex_init(). */
#define DEFINE_MUTEX(name) struct mutex name = { HOST_LOCK_INIT }

void mutex_init(struct mutex *mutex);
void mutex_lock(struct mutex *mutex);
void mutex_unlock(struct mutex *mutex);
