/* Memory. */
#pragma once

#include "types.h"

#define GFP_ATOMIC 0U
#define GFP_KERNEL 1U /* may sleep */

void *kzalloc(size_t size, gfp_t flags);
/* Null is ignored; freeing a block a second time faults. */
void kfree(const void *block);
