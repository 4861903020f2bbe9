/*
 * Keeps the link kinds by name and makes devices of them on request. create_link finds the kind,
 * lets it validate the address, then allocates and registers a device. Withdrawing a kind
 * unregisters the devices that point to it. The configuration lock covers all of this, and where
 * pernet_ops_rwsem is needed too, it is taken first.
 */
#include <algorithm>
#include <cerrno>

#include "drivers/host/fault.h"
#include "drivers/host/memory.h"
#include "drivers/host/net/registry.h"
#include "drivers/host/net/stack.h"

namespace host::net {
namespace {

std::map<std::string, const rtnl_link_ops*> kinds;

int validate(const rtnl_link_ops& ops, std::optional<std::vector<std::uint8_t>>& address) {
  // An entry left null tells the validator that the attribute was not given. A kind without a
  // validator accepts anything.
  std::array<nlattr*, HOST_LINK_ATTRIBUTES> attributes{};
  nlattr attribute{};
  if (address) {
    attribute = {address->data(), static_cast<int>(address->size())};
    attributes[IFLA_ADDRESS] = &attribute;
  }
  return ops.validate ? ops.validate(attributes.data(), nullptr, nullptr) : 0;
}

}  // namespace

int create_link(const std::string& kind, const std::string& name,
                std::optional<std::vector<std::uint8_t>> address) {
  const ConfigurationLock lock;
  if (!kinds.contains(kind)) return -EOPNOTSUPP;
  const rtnl_link_ops& ops = *kinds.at(kind);
  if (const int error = validate(ops, address)) return error;

  net_device* dev =
      alloc_netdev(static_cast<int>(ops.priv_size), name.c_str(), NET_NAME_USER, ops.setup);
  if (!dev) return -ENOMEM;
  dev->rtnl_link_ops = &ops;
  if (address) {
    // The validator has to refuse other lengths itself, because a longer address would run past
    // dev_addr in the copy below.
    require(address->size() == ETH_ALEN, "a link kind accepted an address of the wrong length");
    std::ranges::copy(*address, dev->dev_addr);
    dev->addr_assign_type = NET_ADDR_SET;
  }
  const int error = register_netdevice(dev);
  // A failed registration leaves the device with its maker, so it is freed here.
  if (error != 0) free_netdev(dev);
  return error;
}

// This takes the configuration lock itself, so a caller who already holds it would fault.
void delete_link(net_device& dev) { unregister_netdev(&dev); }

}  // namespace host::net

namespace net = host::net;

rw_semaphore pernet_ops_rwsem = {{HOST_LOCK_INIT}};

int __rtnl_link_register(rtnl_link_ops* ops) {
  net::require_configuration_lock();
  if (!net::kinds.emplace(ops->kind, ops).second) return -EEXIST;
  host::hold(ops, "a link kind");
  return 0;
}

void __rtnl_link_unregister(rtnl_link_ops* ops) {
  net::require_configuration_lock();
  host::require(host::holds(pernet_ops_rwsem.writer), "the per-namespace lock is not held");
  host::release(ops);
  net::kinds.erase(ops->kind);
  // Walks a copy of the map, since unregister_netdevice erases the device's entry and would
  // invalidate the iterator.
  for (const auto& [name, dev] : auto(net::devices())) {
    if (dev->rtnl_link_ops == ops) unregister_netdevice(dev);
  }
}

void rtnl_link_unregister(rtnl_link_ops* ops) {
  down_write(&pernet_ops_rwsem);
  rtnl_lock();
  __rtnl_link_unregister(ops);
  rtnl_unlock();
  up_write(&pernet_ops_rwsem);
}
