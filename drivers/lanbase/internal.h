/* What the files of the core share, and board drivers do not see. */
#ifndef LANBASE_INTERNAL_H
#define LANBASE_INTERNAL_H

#include <linux/io.h>

#include "lanbase.h"

static inline u8 ei_read(const struct net_device *dev, unsigned int reg)
{
	return inb(dev->base_addr + reg);
}

static inline void ei_write(const struct net_device *dev, unsigned int reg,
			    u8 value)
{
	outb(value, dev->base_addr + reg);
}

/* Selects register page 0 unless @bits has EI_CMD_PAGE1. */
static inline void ei_command(const struct net_device *dev, u8 bits)
{
	ei_write(dev, EI_COMMAND, EI_CMD_NO_DMA | bits);
}

static inline void ei_select_page0(const struct net_device *dev)
{
	ei_command(dev, 0);
}

static inline void ei_select_page1(const struct net_device *dev)
{
	ei_command(dev, EI_CMD_PAGE1);
}

static inline bool ei_transmitting(const struct net_device *dev)
{
	return ei_read(dev, EI_COMMAND) & EI_CMD_TRANSMIT;
}

static inline void ei_acknowledge(const struct net_device *dev, u8 causes)
{
	ei_write(dev, EI_IRQ_STATUS, causes);
}

static inline void ei_clear_remote_count(const struct net_device *dev)
{
	ei_write(dev, EI_REMOTE_COUNT_LO, 0);
	ei_write(dev, EI_REMOTE_COUNT_HI, 0);
}

/* These need page_lock held, and leave register page 0 selected. */
void __NSlanbase_init(struct net_device *dev, bool start);
void do_set_multicast_list(struct net_device *dev);
void ei_collect_tallies(struct net_device *dev);
void ei_receive(struct net_device *dev);
void ei_rx_overrun(struct net_device *dev);
void ei_tx_intr(struct net_device *dev);
void ei_tx_error(struct net_device *dev);

#endif /* LANBASE_INTERNAL_H */
