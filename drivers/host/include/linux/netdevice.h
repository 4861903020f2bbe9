/* Network devices, each with one queue in either direction. */
#pragma once

#include "netdev_features.h"
#include "percpu.h"
#include "printk.h"
#include "skbuff.h"
#include "u64_stats_sync.h"

/* Turns on the drivers' code for polling a device without its interrupt, which they offer through
   ndo_poll_controller. */
#define CONFIG_NET_POLL_CONTROLLER 1

/* Counts the ending zero: set_name in the registry faults on 16 characters or more, so the longest
   name has 15. */
#define IFNAMSIZ	16
#define ETH_ALEN	6
#define HOST_MAX_GROUPS 64

/* net_device.flags */
#define IFF_BROADCAST 0x0002
#define IFF_NOARP     0x0080
#define IFF_PROMISC   0x0100
#define IFF_ALLMULTI  0x0200
#define IFF_MULTICAST 0x1000

/* net_device.priv_flags */
#define IFF_LIVE_ADDR_CHANGE 0x1
#define IFF_NO_QUEUE	     0x2

enum {
	NET_NAME_UNKNOWN,
	NET_NAME_ENUM,
	NET_NAME_USER
};
enum {
	NET_ADDR_PERM,
	NET_ADDR_RANDOM,
	NET_ADDR_SET
};

/* By the kernel's convention, OK means that the driver has taken the buffer, even if it then
   dropped the frame, while BUSY leaves the buffer with the caller. */
typedef enum netdev_tx {
	NETDEV_TX_OK,
	NETDEV_TX_BUSY = 0x10
} netdev_tx_t;

/* clang-format off */
#define HOST_NET_COUNTERS(X) \
	X(rx_packets) X(rx_bytes) X(rx_errors) X(rx_dropped) X(multicast) \
	X(rx_length_errors) X(rx_over_errors) X(rx_crc_errors) \
	X(rx_frame_errors) X(rx_fifo_errors) X(rx_missed_errors) \
	X(tx_packets) X(tx_bytes) X(tx_errors) X(tx_dropped) X(collisions) \
	X(tx_aborted_errors) X(tx_carrier_errors) X(tx_fifo_errors) \
	X(tx_heartbeat_errors) X(tx_window_errors)
/* clang-format on */
#define HOST_WORD_COUNTER(name) unsigned long name;
/* Both statistics structures expand the same list, so a counter added to HOST_NET_COUNTERS appears
   in each of them, in the same order. */
#define HOST_U64_COUNTER(name)	u64 name;

struct net_device_stats {
	HOST_NET_COUNTERS(HOST_WORD_COUNTER)
};

struct rtnl_link_stats64 {
	HOST_NET_COUNTERS(HOST_U64_COUNTER)
};

/* One element for each CPU. A writer puts its additions between u64_stats_update_begin and
   u64_stats_update_end on syncp, so that a reader who retries gets packets and bytes from the same
   moment. */
struct pcpu_lstats {
	u64_stats_t packets;
	u64_stats_t bytes;
	struct u64_stats_sync syncp;
};

/* The memory comes zeroed, so every syncp starts at version 0, which is even and means that no
   update is under way. It is allocated with GFP_KERNEL and so may sleep. */
#define netdev_alloc_pcpu_stats(type) alloc_percpu(type)

struct netdev_hw_addr {
	u8 addr[ETH_ALEN];
};

/* The registry tests ndo_init, ndo_uninit and ndo_stop for null before it calls them, so a driver
   may leave those out. If ndo_init fails, ndo_uninit is not called. */
struct net_device_ops {
	int (*ndo_init)(struct net_device *dev);
	void (*ndo_uninit)(struct net_device *dev);
	int (*ndo_open)(struct net_device *dev);
	int (*ndo_stop)(struct net_device *dev);
	netdev_tx_t (*ndo_start_xmit)(struct sk_buff *skb,
				      struct net_device *dev);
	void (*ndo_set_rx_mode)(struct net_device *dev);
	int (*ndo_set_mac_address)(struct net_device *dev, void *address);
	int (*ndo_validate_addr)(struct net_device *dev);
	void (*ndo_tx_timeout)(struct net_device *dev, unsigned int queue);
	struct net_device_stats *(*ndo_get_stats)(struct net_device *dev);
	void (*ndo_get_stats64)(struct net_device *dev,
				struct rtnl_link_stats64 *stats);
	int (*ndo_change_carrier)(struct net_device *dev, bool on);
	void (*ndo_poll_controller)(struct net_device *dev);
};

struct net_device {
	char name[IFNAMSIZ];
	u8 name_assign_type;
	u8 dev_addr[ETH_ALEN];
	/* One of the NET_ADDR_ values. Zeroed memory reads as NET_ADDR_PERM, until a random or a
	   chosen address is set. */
	u8 addr_assign_type;
	unsigned long base_addr;
	int irq;
	int watchdog_timeo;
	unsigned int flags, priv_flags;
	unsigned int mtu, min_mtu, max_mtu;
	netdev_features_t features, hw_features, hw_enc_features;
	const struct net_device_ops *netdev_ops;
	const struct ethtool_ops *ethtool_ops;
	/* Links a device to its kind: __rtnl_link_unregister compares this pointer to find the devices
	   that must go with the kind. */
	const struct rtnl_link_ops *rtnl_link_ops;
	/* If set, unregister_netdevice frees the device as its last step, and the caller must neither
	   use nor free it afterwards. */
	bool needs_free_netdev;
	struct net_device_stats stats;
	struct pcpu_lstats *lstats;

	/* The host's own */
	struct {
		/* While registered is set free_netdev faults, and while it is clear unregister_netdevice
		   does. */
		bool registered, running, queue_stopped, no_carrier;
		bool stamps_received_frames;
		unsigned long sent_frames_stamped;
		unsigned long trans_start;
		/* Only the first group_count entries count, and netdev_for_each_mc_addr trusts that number
		   without comparing it to HOST_MAX_GROUPS. */
		struct netdev_hw_addr groups[HOST_MAX_GROUPS];
		int group_count;
	} host;
};

/* A "%d" in @name becomes the lowest free number at registration. */
struct net_device *alloc_netdev(int priv_size, const char *name,
				u8 name_assign_type,
				void (*setup)(struct net_device *dev));
void free_netdev(struct net_device *dev);
void *netdev_priv(const struct net_device *dev);

/* The first pair takes the routing-netlink lock; the second needs it held. */
int register_netdev(struct net_device *dev);
void unregister_netdev(struct net_device *dev);
/* On an error the device still belongs to the caller, who has to free it. */
int register_netdevice(struct net_device *dev);
void unregister_netdevice(struct net_device *dev);

bool netif_running(const struct net_device *dev);
void netif_start_queue(struct net_device *dev);
void netif_wake_queue(struct net_device *dev);
void netif_stop_queue(struct net_device *dev);
void netif_carrier_on(struct net_device *dev);
void netif_carrier_off(struct net_device *dev);
void netif_trans_update(struct net_device *dev);
unsigned long dev_trans_start(struct net_device *dev);
/* Takes the buffer over and frees it, so the caller must read what it needs, such as len,
   beforehand. */
int netif_rx(struct sk_buff *skb);

#define netdev_mc_empty(dev) ((dev)->host.group_count == 0)
#define netdev_for_each_mc_addr(entry, dev)                          \
	for ((entry) = (dev)->host.groups;                           \
	     (entry) < (dev)->host.groups + (dev)->host.group_count; \
	     (entry)++)

/* The format has to end with a newline, since host_log faults on a line without one. */
#define netdev_err(dev, ...) host_log(HOST_LOG_ERROR, (dev)->name, __VA_ARGS__)
#define netdev_warn(dev, ...) \
	host_log(HOST_LOG_WARNING, (dev)->name, __VA_ARGS__)
#define netdev_notice(dev, ...) \
	host_log(HOST_LOG_NOTICE, (dev)->name, __VA_ARGS__)
#define netdev_dbg(dev, ...) host_log(HOST_LOG_DEBUG, (dev)->name, __VA_ARGS__)

/* Classes of message, which a driver enables in its record's msg_enable. */
#define NETIF_MSG_DRV	    0x0001
#define NETIF_MSG_PROBE	    0x0002
#define NETIF_MSG_RX_ERR    0x0040
#define NETIF_MSG_TX_ERR    0x0080
#define NETIF_MSG_TX_QUEUED 0x0100
#define NETIF_MSG_INTR	    0x0200
#define NETIF_MSG_RX_STATUS 0x0800

#define netif_msg_drv(priv)	  ((priv)->msg_enable & NETIF_MSG_DRV)
#define netif_msg_probe(priv)	  ((priv)->msg_enable & NETIF_MSG_PROBE)
#define netif_msg_rx_err(priv)	  ((priv)->msg_enable & NETIF_MSG_RX_ERR)
#define netif_msg_tx_err(priv)	  ((priv)->msg_enable & NETIF_MSG_TX_ERR)
#define netif_msg_tx_queued(priv) ((priv)->msg_enable & NETIF_MSG_TX_QUEUED)
#define netif_msg_intr(priv)	  ((priv)->msg_enable & NETIF_MSG_INTR)
#define netif_msg_rx_status(priv) ((priv)->msg_enable & NETIF_MSG_RX_STATUS)

/* The kind is pasted into a macro's name, so it must be a bare word: tx_err tests
   netif_msg_tx_err. The message's arguments are evaluated only if that bit is set. */
#define netif_err(priv, kind, dev, ...) \
	(netif_msg_##kind(priv) ? netdev_err(dev, __VA_ARGS__) : (void)0)
#define netif_dbg(priv, kind, dev, ...) \
	(netif_msg_##kind(priv) ? netdev_dbg(dev, __VA_ARGS__) : (void)0)
