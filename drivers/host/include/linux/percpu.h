/* Per-CPU data, as an array with an element for each CPU. */
#pragma once

#include "slab.h"

#define NR_CPUS 4

/* Faults unless the caller is pinned to its CPU. */
int smp_processor_id(void);

#define alloc_percpu(type)	   ((type *)kzalloc(NR_CPUS * sizeof(type), GFP_KERNEL))
#define free_percpu(data)	   kfree(data)
#define per_cpu_ptr(data, cpu)	   ((data) + (cpu))
#define this_cpu_ptr(data)	   per_cpu_ptr(data, smp_processor_id())
#define for_each_possible_cpu(cpu) for ((cpu) = 0; (cpu) < NR_CPUS; (cpu)++)
