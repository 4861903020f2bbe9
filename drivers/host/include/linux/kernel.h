/* Small things that any module may use. */
#pragma once

#include "printk.h"
#include "types.h"

/* Evaluates each argument once, but converts it first: min_t(u8, 300, 50) compares 44 with 50 and
   gives 44. */
#define min_t(type, a, b)                            \
	({                                           \
		type first_ = (a), second_ = (b);    \
		first_ < second_ ? first_ : second_; \
	})

#define container_of(pointer, type, member) \
	((type *)((char *)(pointer) - __builtin_offsetof(type, member)))

/* Relaxed accesses are not torn, but they do not order other memory accesses. */
#define READ_ONCE(place) __atomic_load_n(&(place), __ATOMIC_RELAXED)
#define WRITE_ONCE(place, value) \
	__atomic_store_n(&(place), value, __ATOMIC_RELAXED)

#define BUG_ON(condition) ((condition) ? host_bug(#condition) : (void)0)
void host_bug(const char *condition);

int sscanf(const char *text, const char *format, ...)
	__attribute__((format(scanf, 2, 3)));
