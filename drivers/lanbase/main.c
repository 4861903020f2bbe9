/* The module itself: its parameter, and the making of a network device. */

#include <linux/etherdevice.h>
#include <linux/module.h>
#include <linux/netdevice.h>

#include "internal.h"

#define EI_DESCRIPTION "Core of the lanbase-family Ethernet drivers"
#define EI_DEFAULT_MESSAGES \
	(NETIF_MSG_DRV | NETIF_MSG_PROBE | NETIF_MSG_RX_ERR | NETIF_MSG_TX_ERR)

/* Left at 0, it enables no messages at all, rather than the defaults. */
static int msg_enable;
module_param(msg_enable, int, 0444);
MODULE_PARM_DESC(msg_enable,
		 "Debug message level (see linux/netdevice.h for bitmap)");

/* eth_mac_addr changes only the address in the net_device. The card gets the new one when
   __NSlanbase_init next loads it, as it does on opening. */
const struct net_device_ops ei_netdev_ops = {
	.ndo_open = ei_open,
	.ndo_stop = ei_close,
	.ndo_start_xmit = ei_start_xmit,
	.ndo_set_rx_mode = ei_set_multicast_list,
	.ndo_set_mac_address = eth_mac_addr,
	.ndo_validate_addr = eth_validate_addr,
	.ndo_tx_timeout = ei_tx_timeout,
	.ndo_get_stats = ei_get_stats,
#ifdef CONFIG_NET_POLL_CONTROLLER
	.ndo_poll_controller = ei_poll,
#endif
};
EXPORT_SYMBOL(ei_netdev_ops);

/* The parameter is a count: it enables that many classes, from the lowest. */
static u32 ei_message_classes(int level)
{
	/* A level of 3 gives 7, the three lowest classes, and 0 gives none. From 32 on the shift would
	   be undefined, so the defaults stand in. */
	if (level < 0 || level >= 32)
		return EI_DEFAULT_MESSAGES;
	return (1U << level) - 1;
}

/* alloc_netdev calls this on zeroed memory, so only what must not start as zero is set here. */
static void ethdev_setup(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	ether_setup(dev);
	spin_lock_init(&ei->page_lock);
	ei->msg_enable = ei_message_classes(msg_enable);
	if (netif_msg_drv(ei))
		pr_info_once("lanbase: " EI_DESCRIPTION ", version 1.0\n");
}

struct net_device *__alloc_ei_netdev(int size)
{
	struct net_device *dev;

	/* The board's own bytes follow struct ei_device in the same block, so one allocation and one
	   release cover both. */
	dev = alloc_netdev(sizeof(struct ei_device) + size, "eth%d",
			   NET_NAME_UNKNOWN, ethdev_setup);
	if (dev)
		dev->netdev_ops = &ei_netdev_ops;
	return dev;
}
EXPORT_SYMBOL(__alloc_ei_netdev);

static int __init nslanbase_module_init(void)
{
	return 0;
}
module_init(nslanbase_module_init);

/* Empty but needed: the kernel does not normally unload a module that has an init function and no
   exit function. */
static void __exit nslanbase_module_exit(void)
{
}
module_exit(nslanbase_module_exit);

MODULE_DESCRIPTION(EI_DESCRIPTION);
MODULE_LICENSE("GPL");
