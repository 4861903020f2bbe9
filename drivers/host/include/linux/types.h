/* Basic types, for x86-64. Those that C++ has too agree with it. */
#pragma once

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef short s16;
typedef u16 __be16;

typedef unsigned long size_t;
typedef long ssize_t;
typedef long loff_t;
typedef unsigned long dev_t;
typedef unsigned short umode_t;
typedef unsigned int gfp_t;

#define __iomem
#define __printf(text, first) __attribute__((format(printf, text, first)))

#ifndef __cplusplus
#define NULL ((void *)0)
typedef _Bool bool;
enum {
	false,
	true
};
#endif
