/* The Ethernet checksum. */
#pragma once

#include "types.h"

/* CRC-32 from all ones, not inverted at the end, with its bits reversed. */
u32 ether_crc(int length, const u8 *bytes);
