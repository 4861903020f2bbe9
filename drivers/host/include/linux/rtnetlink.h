/* The locks of the network's configuration, in the order of their taking. */
#pragma once

#include "rwsem.h"

extern struct rw_semaphore pernet_ops_rwsem;

void rtnl_lock(void);
void rtnl_unlock(void);
