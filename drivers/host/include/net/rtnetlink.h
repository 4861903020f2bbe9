/* Link kinds: devices that are made on request. */
#pragma once

#include "../linux/netdevice.h"

enum {
	IFLA_UNSPEC,
	IFLA_ADDRESS,
	HOST_LINK_ATTRIBUTES
};

struct netlink_ext_ack;

struct nlattr {
	void *payload;
	int length;
};

#define nla_data(attribute) ((attribute)->payload)
#define nla_len(attribute)  ((attribute)->length)

struct rtnl_link_ops {
	const char *kind;
	size_t priv_size;
	void (*setup)(struct net_device *dev);
	int (*validate)(struct nlattr *attrs[], struct nlattr *kind_attrs[],
			struct netlink_ext_ack *extack);
};

/* These need both locks of <linux/rtnetlink.h>. A kind's devices go with it. */
int __rtnl_link_register(struct rtnl_link_ops *ops);
void __rtnl_link_unregister(struct rtnl_link_ops *ops);

/* This takes them. */
void rtnl_link_unregister(struct rtnl_link_ops *ops);

#define MODULE_ALIAS_RTNL_LINK(kind) MODULE_ALIAS("rtnl-link-" kind)
