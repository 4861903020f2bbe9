/* What a network device can do for the stack. */
#pragma once

#include "types.h"

typedef u64 netdev_features_t;

#define NETIF_F_SG	 (1ULL << 0)
#define NETIF_F_HW_CSUM	 (1ULL << 3)
#define NETIF_F_HIGHDMA	 (1ULL << 5)
#define NETIF_F_FRAGLIST (1ULL << 6)
#define NETIF_F_LLTX	 (1ULL << 12)

/* Segmentation that software can stand in for: TCP, SCTP, UDP, lists. */
#define NETIF_F_GSO_SOFTWARE 0x6401d0000ULL
/* Segmentation inside GRE, IP-in-IP and UDP tunnels. */
#define NETIF_F_GSO_ENCAP_ALL 0x00fc00000ULL
