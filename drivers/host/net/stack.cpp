/*
 * Drives a network driver through the hook table in its net_device, and answers the calls that the
 * driver makes back. The two sides meet in dev.host: the netif functions at the end record the
 * state of the queue, the carrier and the time of the last transmission there, and run_watchdog
 * reads the queue and the time to decide on a time-out. Scope guards set the context that a hook
 * runs in, and last until the function returns.
 */
#include "drivers/host/net/stack.h"

#include <algorithm>

#include "drivers/host/fault.h"
#include "drivers/host/net/registry.h"

namespace host::net {

int open(net_device& dev) {
  const ConfigurationLock lock;
  const net_device_ops& ops = *dev.netdev_ops;
  // Set before the hooks run, so that a driver asking netif_running() while it opens gets true. A
  // refused address or a failed open takes it back below.
  dev.host.running = true;
  int error = ops.ndo_validate_addr ? ops.ndo_validate_addr(&dev) : 0;
  if (error == 0 && ops.ndo_open) error = ops.ndo_open(&dev);
  dev.host.running = error == 0;
  return error;
}

void close(net_device& dev) {
  const ConfigurationLock lock;
  stop(dev);
}

int set_address(net_device& dev, Address address) {
  const ConfigurationLock lock;
  return dev.netdev_ops->ndo_set_mac_address(&dev, address.data());
}

int set_carrier(net_device& dev, bool on) {
  const ConfigurationLock lock;
  return dev.netdev_ops->ndo_change_carrier(&dev, on);
}

void set_receive_mode(net_device& dev, unsigned flags, std::span<const Address> groups) {
  // The copy loop has no bound of its own, so the count is checked before anything in the device
  // changes.
  require(groups.size() <= HOST_MAX_GROUPS, "too many multicast groups");
  const SoftInterrupt soft_interrupt;
  dev.flags = (dev.flags & ~(IFF_PROMISC | IFF_ALLMULTI)) | flags;
  dev.host.group_count = 0;
  for (const Address& group : groups) {
    std::ranges::copy(group, dev.host.groups[dev.host.group_count++].addr);
  }
  dev.netdev_ops->ndo_set_rx_mode(&dev);
}

netdev_tx_t transmit(net_device& dev, const Frame& frame, Timestamp timestamp) {
  sk_buff* skb = netdev_alloc_skb(&dev, frame.size());
  require(skb != nullptr, "no memory for a frame to send");
  std::ranges::copy(frame, static_cast<u8*>(skb_put(skb, frame.size())));
  skb->wants_timestamp = timestamp == Timestamp::kWanted;

  const SoftInterrupt soft_interrupt;
  const netdev_tx_t result = dev.netdev_ops->ndo_start_xmit(skb, &dev);
  // A busy driver has not taken the frame, so it still belongs to this function and must be freed
  // here. After any other result the driver owns it.
  if (result == NETDEV_TX_BUSY) {
    dev_consume_skb_any(skb);
  } else if (!(dev.features & NETIF_F_LLTX)) {
    // Drivers that set NETIF_F_LLTX are left to record the time themselves.
    netif_trans_update(&dev);
  }
  return result;
}

void run_watchdog(net_device& dev) {
  const SoftInterrupt soft_interrupt;
  // With a last transmission at 1000 and a period of 50, a time-out is due from 1051 on, not yet
  // at 1050.
  const bool overdue = jiffies > dev.host.trans_start + dev.watchdog_timeo;
  if (dev.host.running && dev.host.queue_stopped && overdue) {
    dev.netdev_ops->ndo_tx_timeout(&dev, 0);
  }
}

void poll(net_device& dev) {
  const ModuleCall call;
  const InterruptsOff interrupts_off;
  dev.netdev_ops->ndo_poll_controller(&dev);
}

Counters statistics(net_device& dev) {
  const ModuleCall call;
  Counters counters;
  // Generic because the two hooks deliver different structures with the same counter names.
  const auto collect = [&](const auto& stats) {
#define COLLECT(name) \
  if (stats.name != 0) counters[#name] = stats.name;
    HOST_NET_COUNTERS(COLLECT)
#undef COLLECT
  };
  if (dev.netdev_ops->ndo_get_stats64) {
    rtnl_link_stats64 stats{};
    dev.netdev_ops->ndo_get_stats64(&dev, &stats);
    collect(stats);
  } else {
    collect(*dev.netdev_ops->ndo_get_stats(&dev));
  }
  return counters;
}

}  // namespace host::net

bool netif_running(const net_device* dev) { return dev->host.running; }
void netif_start_queue(net_device* dev) { dev->host.queue_stopped = false; }
void netif_wake_queue(net_device* dev) { dev->host.queue_stopped = false; }
void netif_stop_queue(net_device* dev) { dev->host.queue_stopped = true; }
void netif_carrier_on(net_device* dev) { dev->host.no_carrier = false; }
void netif_carrier_off(net_device* dev) { dev->host.no_carrier = true; }
void netif_trans_update(net_device* dev) { dev->host.trans_start = jiffies; }
unsigned long dev_trans_start(net_device* dev) { return dev->host.trans_start; }

int ethtool_op_get_ts_info(net_device*, ethtool_ts_info* info) {
  info->software_timestamps = true;
  return 0;
}
