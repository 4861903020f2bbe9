/* Busy waits. They move the virtual clock on, and return at once. */
#pragma once

void udelay(unsigned long microseconds);
void mdelay(unsigned long milliseconds);
