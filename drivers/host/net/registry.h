#pragma once

#include "drivers/host/context.h"

namespace host::net {

/// Holds the routing-netlink lock, which guards the lists of devices and link kinds.
class ConfigurationLock {
 public:
  ConfigurationLock() { rtnl_lock(); }
  ~ConfigurationLock() { rtnl_unlock(); }

 private:
  ModuleCall call_;
};

/// Faults unless the caller holds that lock.
void require_configuration_lock();

/// Stops a running device. Needs that lock.
void stop(net_device& dev);

}  // namespace host::net
