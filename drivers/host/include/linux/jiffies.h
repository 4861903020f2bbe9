/* The virtual clock, in ticks. */
#pragma once

#define HZ	250
#define jiffies host_jiffies()

unsigned long host_jiffies(void);
