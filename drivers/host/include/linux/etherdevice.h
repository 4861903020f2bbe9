/* What all Ethernet devices share. */
#pragma once

#include "netdevice.h"

#define ETH_HLEN      14
#define ETH_ZLEN      60
#define ETH_DATA_LEN  1500
#define ETH_FRAME_LEN 1514
#define ETH_FCS_LEN   4
#define ETH_MIN_MTU   68

void ether_setup(struct net_device *dev);

bool is_valid_ether_addr(const u8 *address);
void eth_hw_addr_random(struct net_device *dev);
int eth_mac_addr(struct net_device *dev, void *address);
int eth_validate_addr(struct net_device *dev);

/* Takes the Ethernet header off the buffer, and returns its type field. */
__be16 eth_type_trans(struct sk_buff *skb, struct net_device *dev);
