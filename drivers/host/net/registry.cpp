/*
 * Keeps the registered devices by name and takes each through its life: allocation, setup,
 * registration, stopping, unregistration and freeing. The routing-netlink lock guards the changes
 * to the tables. register_netdevice and unregister_netdevice expect the caller to hold it, while
 * register_netdev and unregister_netdev take it and call them.
 */
#include "drivers/host/net/registry.h"

#include <cerrno>
#include <string>

#include "drivers/host/fault.h"
#include "drivers/host/memory.h"
#include "drivers/host/net/stack.h"

namespace host::net {
namespace {

mutex routing_netlink_lock = {HOST_LOCK_INIT};
std::map<std::string, net_device*> registered;

/// What the kernel allocates as it registers a device, after the driver's own start.
std::map<const net_device*, void*> bookkeeping;

// With eth0 and eth2 registered, "eth%d" gives eth1. A name without "%d" comes back unchanged even
// if it is in use, which the caller must check.
std::string free_name(const std::string& pattern) {
  const auto gap = pattern.find("%d");
  if (gap == std::string::npos) return pattern;
  for (int number = 0;; ++number) {
    std::string name = std::string(pattern).replace(gap, 2, std::to_string(number));
    if (!registered.contains(name)) return name;
  }
}

void set_name(net_device& dev, const std::string& name) {
  require(name.size() < IFNAMSIZ, "a network device's name is too long");
  // copy returns the number of characters it copied, which is where the ending zero belongs: 4 for
  // "eth0".
  dev.name[name.copy(dev.name, name.size())] = '\0';
}

void uninitialise(net_device& dev) {
  if (dev.netdev_ops->ndo_uninit) dev.netdev_ops->ndo_uninit(&dev);
}

}  // namespace

const std::map<std::string, net_device*>& devices() { return registered; }

void require_configuration_lock() {
  require(holds(routing_netlink_lock), "the routing-netlink lock is not held");
}

void stop(net_device& dev) {
  // A device that is not running is left alone, so ndo_stop is not called for one that was never
  // opened.
  if (!dev.host.running) return;
  dev.host.running = false;
  if (dev.netdev_ops->ndo_stop) dev.netdev_ops->ndo_stop(&dev);
}

}  // namespace host::net

namespace net = host::net;

void rtnl_lock() { mutex_lock(&net::routing_netlink_lock); }

void rtnl_unlock() { mutex_unlock(&net::routing_netlink_lock); }

net_device* alloc_netdev(int priv_size, const char* name, u8 name_assign_type,
                         void (*setup)(net_device*)) {
  auto* dev = host::allocate<net_device>(GFP_KERNEL, "a network device", priv_size);
  if (!dev) return nullptr;
  net::set_name(*dev, name);
  dev->name_assign_type = name_assign_type;
  // Registration reads netdev_ops without a test for null, so it must be set here or by the driver
  // before then.
  setup(dev);
  return dev;
}

void free_netdev(net_device* dev) {
  host::require(!dev->host.registered, "a network device was freed while registered");
  kfree(dev);
}

// The private part begins right after the structure, in the same allocation, and goes with it.
void* netdev_priv(const net_device* dev) { return const_cast<net_device*>(dev + 1); }

int register_netdevice(net_device* dev) {
  net::require_configuration_lock();
  // The chosen name is written before the steps that can fail, so a device whose registration
  // fails keeps its number instead of the pattern.
  net::set_name(*dev, net::free_name(dev->name));
  if (net::registered.contains(dev->name)) return -EEXIST;
  if (dev->netdev_ops->ndo_init) {
    // A failing ndo_init must undo its own work, as ndo_uninit does not follow it.
    if (const int error = dev->netdev_ops->ndo_init(dev)) return error;
  }
  void* record = host::allocate(1, GFP_KERNEL, "a network device's registration");
  if (!record) {
    // Here ndo_init, if there is one, has succeeded, so its work has to be undone.
    net::uninitialise(*dev);
    return -ENOMEM;
  }
  net::bookkeeping[dev] = record;
  net::registered[dev->name] = dev;
  dev->host.registered = true;
  return 0;
}

void unregister_netdevice(net_device* dev) {
  net::require_configuration_lock();
  host::require(dev->host.registered, "a network device was unregistered twice");
  // Stopping comes first, while what ndo_init set up still exists.
  net::stop(*dev);
  net::uninitialise(*dev);
  kfree(net::bookkeeping.extract(dev).mapped());
  // The entry is found by the device's own name, so this must come before the device is freed.
  net::registered.erase(dev->name);
  dev->host.registered = false;
  if (dev->needs_free_netdev) free_netdev(dev);
}

int register_netdev(net_device* dev) {
  const net::ConfigurationLock lock;
  return register_netdevice(dev);
}

void unregister_netdev(net_device* dev) {
  const net::ConfigurationLock lock;
  unregister_netdevice(dev);
}
