#pragma once

// The modules' headers, as C++ sees them. Their folder is on no C++ include path, where it would
// hide the headers of the same names that the C library uses.
extern "C" {
#include "drivers/host/include/linux/crc32.h"
#include "drivers/host/include/linux/delay.h"
#include "drivers/host/include/linux/device.h"
#include "drivers/host/include/linux/err.h"
#include "drivers/host/include/linux/etherdevice.h"
#include "drivers/host/include/linux/ethtool.h"
#include "drivers/host/include/linux/idr.h"
#include "drivers/host/include/linux/interrupt.h"
#include "drivers/host/include/linux/io.h"
#include "drivers/host/include/linux/jiffies.h"
#include "drivers/host/include/linux/rtnetlink.h"
#include "drivers/host/include/linux/sched.h"
#include "drivers/host/include/net/rtnetlink.h"
}
