/* Socket buffers, always in one piece. */
#pragma once

#include "types.h"

struct net_device;

struct sk_buff {
	struct net_device *dev;
	u8 *data;
	unsigned int len;
	__be16 protocol;

	/* The host's own */
	u8 *head;
	u8 *end;
	u8 *link_header;
	bool wants_timestamp;
};

struct sk_buff *netdev_alloc_skb(struct net_device *dev, unsigned int size);
void dev_consume_skb_any(struct sk_buff *skb);

void skb_reserve(struct sk_buff *skb, int count);
void *skb_put(struct sk_buff *skb, unsigned int count);

void skb_tx_timestamp(struct sk_buff *skb);

/* Returns true if it has taken the buffer, to deliver it with a time stamp. */
bool skb_defer_rx_timestamp(struct sk_buff *skb);
