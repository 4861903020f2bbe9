/* Which frames the card accepts: the receive mode and the multicast hash. */

#include <linux/crc32.h>
#include <linux/etherdevice.h>
#include <linux/module.h>
#include <linux/netdevice.h>
#include <linux/spinlock.h>
#include <linux/string.h>

#include "internal.h"

/* The card indexes its 64-bit filter by the top 6 bits of an address's CRC. */
static unsigned int ei_filter_bit(const u8 *address)
{
	return ether_crc(ETH_ALEN, address) >> 26;
}

static void ei_build_filter(struct net_device *dev, u8 *filter)
{
	struct netdev_hw_addr *entry;

	if (dev->flags & (IFF_PROMISC | IFF_ALLMULTI)) {
		memset(filter, 0xff, EI_FILTER_BYTES);
		return;
	}

	memset(filter, 0, EI_FILTER_BYTES);
	netdev_for_each_mc_addr(entry, dev) {
		unsigned int bit = ei_filter_bit(entry->addr);

		filter[bit / 8] |= 1 << (bit % 8);
	}
}

static u8 ei_rx_config(const struct net_device *dev)
{
	u8 config = EI_RXCFG_BROADCAST;

	if (dev->flags & IFF_PROMISC)
		config |= EI_RXCFG_MULTICAST | EI_RXCFG_PROMISCUOUS;
	else if ((dev->flags & IFF_ALLMULTI) || !netdev_mc_empty(dev))
		config |= EI_RXCFG_MULTICAST;
	return config;
}

void do_set_multicast_list(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	int i;

	ei_build_filter(dev, ei->mcfilter);

	/* Keep a live receiver from consulting a half-written filter. */
	if (netif_running(dev))
		ei_write(dev, EI_RX_CONFIG, EI_RXCFG_BROADCAST);

	ei_select_page1(dev);
	for (i = 0; i < EI_FILTER_BYTES; i++)
		ei_write(dev, EI_FILTER(i), ei->mcfilter[i]);
	ei_select_page0(dev);

	ei_write(dev, EI_RX_CONFIG, ei_rx_config(dev));
}

void ei_set_multicast_list(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	unsigned long flags;

	spin_lock_irqsave(&ei->page_lock, flags);
	do_set_multicast_list(dev);
	spin_unlock_irqrestore(&ei->page_lock, flags);
}
EXPORT_SYMBOL(ei_set_multicast_list);
