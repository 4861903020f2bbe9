/* Bytes and text. */
#pragma once

#include "types.h"

void *memcpy(void *to, const void *from, size_t count);
void *memset(void *to, int byte, size_t count);

/* Always ends @to with a zero. Returns its length, or -E2BIG if it was cut. */
ssize_t strscpy(char *to, const char *from, size_t size);
