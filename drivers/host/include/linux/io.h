/* Port I/O. */
#pragma once

#include "types.h"

u8 inb(unsigned long port);
void outb(u8 byte, unsigned long port);

/* @count accesses to the same port. */
void insb(unsigned long port, void *bytes, unsigned long count);
void outsb(unsigned long port, const void *bytes, unsigned long count);
