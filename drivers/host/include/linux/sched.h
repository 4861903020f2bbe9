/* The scheduler. */
#pragma once

void cond_resched(void);
