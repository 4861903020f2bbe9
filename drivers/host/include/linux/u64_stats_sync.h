/* Counters with one writer at a time, and readers that retry a torn read. */
#pragma once

#include "types.h"

struct u64_stats_sync {
	unsigned int version; /* odd during an update */
};

typedef struct {
	u64 value;
} u64_stats_t;

void u64_stats_update_begin(struct u64_stats_sync *sync);
void u64_stats_add(u64_stats_t *counter, unsigned long amount);
void u64_stats_inc(u64_stats_t *counter);
void u64_stats_update_end(struct u64_stats_sync *sync);

unsigned int u64_stats_fetch_begin(const struct u64_stats_sync *sync);
u64 u64_stats_read(const u64_stats_t *counter);
bool u64_stats_fetch_retry(const struct u64_stats_sync *sync,
			   unsigned int version);
