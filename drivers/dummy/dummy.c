/* Ethernet devices that count every frame they are given, and discard it. */

#include <linux/errno.h>
#include <linux/etherdevice.h>
#include <linux/ethtool.h>
#include <linux/module.h>
#include <linux/netdevice.h>
#include <linux/percpu.h>
#include <linux/rtnetlink.h>
#include <linux/rwsem.h>
#include <linux/sched.h>
#include <linux/skbuff.h>
#include <linux/string.h>
#include <linux/u64_stats_sync.h>
#include <net/rtnetlink.h>

#define DUMMY_KIND "dummy"

/* A frame that goes nowhere needs no preparing: claim every such offload. */
#define DUMMY_FEATURES                                                       \
	(NETIF_F_SG | NETIF_F_HW_CSUM | NETIF_F_HIGHDMA | NETIF_F_FRAGLIST | \
	 NETIF_F_LLTX | NETIF_F_GSO_SOFTWARE | NETIF_F_GSO_ENCAP_ALL)

/* Mode 0 keeps the parameter out of sysfs, so it is fixed at load time. At zero or below no device
   is made, but the link kind is still registered. */
static int numdummies = 1;
module_param(numdummies, int, 0);
MODULE_PARM_DESC(numdummies, "Number of dummy pseudo devices");

/* Called by register_netdevice(), so the counters exist before the first frame can arrive. An
   error here fails the registration, and dummy_create_device() then frees the device. */
static int dummy_dev_init(struct net_device *dev)
{
	dev->lstats = netdev_alloc_pcpu_stats(struct pcpu_lstats);
	return dev->lstats ? 0 : -ENOMEM;
}

static void dummy_dev_uninit(struct net_device *dev)
{
	free_percpu(dev->lstats);
}

/* Runs on any number of CPUs at once; each writes its own counters only. */
static netdev_tx_t dummy_xmit(struct sk_buff *skb, struct net_device *dev)
{
	struct pcpu_lstats *counters = this_cpu_ptr(dev->lstats);

	u64_stats_update_begin(&counters->syncp);
	u64_stats_inc(&counters->packets);
	/* Read the length before dev_consume_skb_any(), which may free the buffer. */
	u64_stats_add(&counters->bytes, skb->len);
	u64_stats_update_end(&counters->syncp);

	skb_tx_timestamp(skb);
	/* Consuming, unlike kfree_skb(), does not report the frame as dropped to drop monitors. */
	dev_consume_skb_any(skb);
	return NETDEV_TX_OK;
}

/* Adds to the totals instead of setting them, since dummy_get_stats64() calls it once for each
   CPU. */
static void dummy_add_counters(struct rtnl_link_stats64 *stats,
			       const struct pcpu_lstats *counters)
{
	unsigned int version;
	u64 packets, bytes;

	/* A writer may be halfway through an update, so the pair is read again until no update
	   overlapped. The locals keep a repeated pass from being counted twice. */
	do {
		version = u64_stats_fetch_begin(&counters->syncp);
		packets = u64_stats_read(&counters->packets);
		bytes = u64_stats_read(&counters->bytes);
	} while (u64_stats_fetch_retry(&counters->syncp, version));

	stats->tx_packets += packets;
	stats->tx_bytes += bytes;
}

static void dummy_get_stats64(struct net_device *dev,
			      struct rtnl_link_stats64 *stats)
{
	int cpu;

	/* Possible CPUs, not just online ones: a CPU that has gone offline still holds the counts of
	   what it sent. */
	for_each_possible_cpu(cpu)
		dummy_add_counters(stats, per_cpu_ptr(dev->lstats, cpu));
}

/* Nothing is ever received, so there is no filter to program. */
static void dummy_set_rx_mode(struct net_device *dev)
{
}

static int dummy_change_carrier(struct net_device *dev, bool on)
{
	if (on)
		netif_carrier_on(dev);
	else
		netif_carrier_off(dev);
	return 0;
}

static const struct net_device_ops dummy_netdev_ops = {
	.ndo_init = dummy_dev_init,
	.ndo_uninit = dummy_dev_uninit,
	.ndo_start_xmit = dummy_xmit,
	.ndo_set_rx_mode = dummy_set_rx_mode,
	.ndo_set_mac_address = eth_mac_addr,
	.ndo_validate_addr = eth_validate_addr,
	.ndo_get_stats64 = dummy_get_stats64,
	.ndo_change_carrier = dummy_change_carrier,
};

static void dummy_get_drvinfo(struct net_device *dev,
			      struct ethtool_drvinfo *info)
{
	strscpy(info->driver, DUMMY_KIND, sizeof(info->driver));
}

static const struct ethtool_ops dummy_ethtool_ops = {
	.get_drvinfo = dummy_get_drvinfo,
	.get_ts_info = ethtool_op_get_ts_info,
};

static void dummy_setup(struct net_device *dev)
{
	/* Must come first, because the flags and MTU limits it sets are changed below. */
	ether_setup(dev);
	dev->netdev_ops = &dummy_netdev_ops;
	dev->ethtool_ops = &dummy_ethtool_ops;
	/* The core frees the device once it is unregistered; the driver calls free_netdev() only when
	   registration fails. */
	dev->needs_free_netdev = true;

	dev->flags = (dev->flags | IFF_NOARP) & ~IFF_MULTICAST;
	/* Without IFF_LIVE_ADDR_CHANGE, eth_mac_addr() refuses a new address while the device is
	   running. */
	dev->priv_flags |= IFF_LIVE_ADDR_CHANGE | IFF_NO_QUEUE;

	dev->features |= DUMMY_FEATURES;
	dev->hw_features |= DUMMY_FEATURES;
	dev->hw_enc_features |= DUMMY_FEATURES;

	eth_hw_addr_random(dev);

	/* Zero lifts the limit. */
	dev->min_mtu = 0;
	dev->max_mtu = 0;
}

/* Checks the address in a netlink request; having none is fine. Four bytes give -EINVAL, while the
   six bytes of a multicast or all-zero address give -EADDRNOTAVAIL. */
static int dummy_validate(struct nlattr *attrs[], struct nlattr *kind_attrs[],
			  struct netlink_ext_ack *extack)
{
	const struct nlattr *address = attrs[IFLA_ADDRESS];

	if (!address)
		return 0;
	if (nla_len(address) != ETH_ALEN)
		return -EINVAL;
	return is_valid_ether_addr(nla_data(address)) ? 0 : -EADDRNOTAVAIL;
}

static struct rtnl_link_ops dummy_link_ops = {
	.kind = DUMMY_KIND,
	.setup = dummy_setup,
	.validate = dummy_validate,
};

static int __init dummy_create_device(void)
{
	struct net_device *dev;
	int err;

	dev = alloc_netdev(0, DUMMY_KIND "%d", NET_NAME_ENUM, dummy_setup);
	if (!dev)
		return -ENOMEM;

	/* Set before registering, as this is how unregistering the link kind finds the devices that
	   belong to it. */
	dev->rtnl_link_ops = &dummy_link_ops;
	err = register_netdevice(dev);
	if (err)
		free_netdev(dev);
	return err;
}

/* Registers the link kind and the first devices: all of them, or nothing. */
static int __init dummy_register(void)
{
	int err = __rtnl_link_register(&dummy_link_ops);
	int i;

	if (err)
		return err;

	for (i = 0; i < numdummies; i++) {
		err = dummy_create_device();
		if (err) {
			/* Also deletes the devices made so far: if the third of three fails, dummy0 and dummy1
			   go with the kind. */
			__rtnl_link_unregister(&dummy_link_ops);
			return err;
		}
		cond_resched();
	}
	return 0;
}

static int __init dummy_init_module(void)
{
	int err;

	/* Undoing a failure walks every namespace, so none may come or go. */
	down_write(&pernet_ops_rwsem);
	/* The RTNL lock nests inside pernet_ops_rwsem; taking them the other way round could deadlock
	   against namespace setup and teardown. */
	rtnl_lock();
	err = dummy_register();
	rtnl_unlock();
	up_write(&pernet_ops_rwsem);
	return err;
}
module_init(dummy_init_module);

/* The link kind takes its devices with it. */
static void __exit dummy_cleanup_module(void)
{
	rtnl_link_unregister(&dummy_link_ops);
}
module_exit(dummy_cleanup_module);

/* Lets a request for a link of this kind load the module on demand. */
MODULE_ALIAS_RTNL_LINK(DUMMY_KIND);
MODULE_DESCRIPTION("Network devices that discard what they are sent");
MODULE_LICENSE("GPL");
