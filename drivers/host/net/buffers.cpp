/*
 * Implements socket buffers and the end of the receiving path. Each buffer is a single allocation,
 * the structure followed by its bytes, so one kfree releases both. Frames passed up, with or
 * without a time stamp, end in receive, which records them for take_received and frees the buffer.
 */
#include <algorithm>
#include <bit>
#include <utility>

#include "drivers/host/fault.h"
#include "drivers/host/memory.h"
#include "drivers/host/net/stack.h"

namespace {

// Not zeros, so that bytes a driver forgot to write stand out.
constexpr u8 kUnwritten = 0x6b;

std::vector<host::net::Received> received;

void receive(sk_buff* skb, bool stamped) {
  // The pointer is null from allocation until eth_type_trans sets it, so a driver must call that
  // first.
  host::require(skb->link_header != nullptr, "a frame was passed up with its header on");
  // Starting from link_header puts back the Ethernet header that eth_type_trans stepped over.
  received.push_back({.frame = {skb->link_header, skb->data + skb->len},
                      .protocol = std::byteswap(skb->protocol),
                      .headroom = static_cast<std::size_t>(skb->link_header - skb->head),
                      .stamped = stamped});
  kfree(skb);
}

}  // namespace

std::vector<host::net::Received> host::net::take_received() { return std::exchange(received, {}); }

sk_buff* netdev_alloc_skb(net_device* dev, unsigned size) {
  auto* skb = host::allocate<sk_buff>(GFP_ATOMIC, "a socket buffer", size);
  if (!skb) return nullptr;
  skb->dev = dev;
  skb->data = skb->head = reinterpret_cast<u8*>(skb + 1);
  skb->end = std::fill_n(skb->head, size, kUnwritten);
  return skb;
}

void dev_consume_skb_any(sk_buff* skb) { kfree(skb); }

void skb_reserve(sk_buff* skb, int count) {
  // Only an empty buffer can be shifted, as data moves but bytes already put would not. Reserving
  // 2 of 66 bytes leaves room for 64.
  host::require(skb->len == 0 && count <= skb->end - skb->data, "a socket buffer was overrun");
  skb->data += count;
}

void* skb_put(sk_buff* skb, unsigned count) {
  u8* tail = skb->data + skb->len;
  host::require(count <= skb->end - tail, "a socket buffer was overrun");
  skb->len += count;
  return tail;
}

void skb_tx_timestamp(sk_buff* skb) {
  if (skb->wants_timestamp) ++skb->dev->host.sent_frames_stamped;
}

bool skb_defer_rx_timestamp(sk_buff* skb) {
  // On false the buffer is still the caller's, to pass up by other means.
  if (!skb->dev->host.stamps_received_frames) return false;
  receive(skb, true);
  return true;
}

int netif_rx(sk_buff* skb) {
  receive(skb, false);
  return 0;
}
