/* What every kind of lock is made of. */
#pragma once

#include "types.h"

struct host_lock {
	bool initialised;
	const void *owner;
};

#define HOST_LOCK_INIT { true, NULL }
