/* What a network device tells of itself. */
#pragma once

#include "netdevice.h"

/* The name's 32 bytes include its terminator, so writers must bound the copy. */
struct ethtool_drvinfo {
	char driver[32];
};

struct ethtool_ts_info {
	bool software_timestamps;
};

/* Operations may be null: the dummy driver sets no get_msglevel. */
struct ethtool_ops {
	void (*get_drvinfo)(struct net_device *dev,
			    struct ethtool_drvinfo *info);
	u32 (*get_msglevel)(struct net_device *dev);
	int (*get_ts_info)(struct net_device *dev,
			   struct ethtool_ts_info *info);
};

int ethtool_op_get_ts_info(struct net_device *dev,
			   struct ethtool_ts_info *info);
