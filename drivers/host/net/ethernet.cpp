/*
 * Provides the Ethernet helpers: a new device's defaults, the checking and setting of its address,
 * the removal of a received frame's header, and the checksum. Whoever sets an address here also
 * records its origin in addr_assign_type.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <span>

#include "drivers/host/fault.h"
#include "drivers/host/kernel.h"

namespace {

constexpr u8 kGroupBit = 0x01;
constexpr u8 kLocalBit = 0x02;

}  // namespace

void ether_setup(net_device* dev) {
  dev->flags = IFF_BROADCAST | IFF_MULTICAST;
  dev->min_mtu = ETH_MIN_MTU;
  dev->mtu = dev->max_mtu = ETH_DATA_LEN;
}

bool is_valid_ether_addr(const u8* address) {
  // Refuses group addresses and the address of six zeros; five zeros still pass.
  return !(address[0] & kGroupBit) && std::count(address, address + ETH_ALEN, 0) < ETH_ALEN;
}

void eth_hw_addr_random(net_device* dev) {
  std::random_device random;
  for (u8& byte : dev->dev_addr) byte = static_cast<u8>(random());
  // A first byte of 0x35 becomes 0x36. The local bit also keeps the address from being all zeros,
  // so the result passes is_valid_ether_addr.
  dev->dev_addr[0] = (dev->dev_addr[0] & ~kGroupBit) | kLocalBit;
  dev->addr_assign_type = NET_ADDR_RANDOM;
}

int eth_mac_addr(net_device* dev, void* address) {
  // A running device may change its address only if the driver has set IFF_LIVE_ADDR_CHANGE.
  if (netif_running(dev) && !(dev->priv_flags & IFF_LIVE_ADDR_CHANGE)) return -EBUSY;
  if (!is_valid_ether_addr(static_cast<const u8*>(address))) return -EADDRNOTAVAIL;
  std::memcpy(dev->dev_addr, address, ETH_ALEN);
  dev->addr_assign_type = NET_ADDR_SET;
  return 0;
}

int eth_validate_addr(net_device* dev) {
  return is_valid_ether_addr(dev->dev_addr) ? 0 : -EADDRNOTAVAIL;
}

__be16 eth_type_trans(sk_buff* skb, net_device* dev) {
  host::require(skb->len >= ETH_HLEN, "a frame is shorter than its header");
  __be16 type;
  // The type is the header's last two bytes, copied as they lie, so the result stays big-endian.
  std::memcpy(&type, skb->data + ETH_HLEN - sizeof type, sizeof type);
  skb->dev = dev;
  skb->link_header = skb->data;
  skb->data += ETH_HLEN;
  skb->len -= ETH_HLEN;
  return type;
}

u32 ether_crc(int length, const u8* bytes) {
  constexpr u32 kReflectedPolynomial = 0xedb88320;
  u32 crc = ~0U;
  for (const u8 byte : std::span(bytes, length)) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kReflectedPolynomial : 0);
  }
  // The loop works on reflected bits, lowest first; this turns the result round to highest first.
  // No final inversion is applied.
  return __builtin_bitreverse32(crc);
}
