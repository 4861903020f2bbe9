#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drivers/host/kernel.h"

/// The network stack's side of a device. Each call reaches the driver in the context, and with the
/// locks, that a kernel gives it. An error is a negative number.
namespace host::net {

using Address = std::array<std::uint8_t, ETH_ALEN>;
using Frame = std::vector<std::uint8_t>;

/// The registered devices, by name.
const std::map<std::string, net_device*>& devices();

/// Asks a link kind for a new device, with an address attribute of any length or with none.
int create_link(const std::string& kind, const std::string& name,
                std::optional<std::vector<std::uint8_t>> address = {});
void delete_link(net_device& dev);

int open(net_device& dev);
void close(net_device& dev);

int set_address(net_device& dev, Address address);
int set_carrier(net_device& dev, bool on);

/// `flags` are any of IFF_PROMISC and IFF_ALLMULTI.
void set_receive_mode(net_device& dev, unsigned flags, std::span<const Address> groups);

enum class Timestamp { kNone, kWanted };

/// Offers a frame to the driver, even if it has stopped its queue.
netdev_tx_t transmit(net_device& dev, const Frame& frame, Timestamp timestamp = Timestamp::kNone);

struct Received {
  Frame frame;
  std::uint16_t protocol;
  std::size_t headroom;
  bool stamped;
};

/// What drivers have passed up since the last call.
std::vector<Received> take_received();

/// Calls the driver's time-out if its queue has been stopped for longer than its watchdog period.
void run_watchdog(net_device& dev);

/// Has the driver serve its card, with interrupts off.
void poll(net_device& dev);

/// The counters that are not zero, by name.
using Counters = std::map<std::string, std::uint64_t>;
Counters statistics(net_device& dev);

}  // namespace host::net
