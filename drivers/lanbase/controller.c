/* Programming, starting and stopping the controller, and its error tallies. */

#include <linux/etherdevice.h>
#include <linux/module.h>
#include <linux/netdevice.h>
#include <linux/spinlock.h>

#include "internal.h"

#define EI_DEFAULT_WATCHDOG_TICKS 50

static u8 ei_data_config(const struct ei_device *ei)
{
	if (!ei->word16)
		return EI_DATACFG_BASE;
	return EI_DATACFG_BASE | EI_DATACFG_WORD |
	       (ei->bigendian ? EI_DATACFG_BIG_ENDIAN : 0);
}

/* Stops the card and cuts it off from the wire in both directions. */
static void ei_isolate(struct net_device *dev)
{
	ei_command(dev, EI_CMD_STOP);
	ei_write(dev, EI_DATA_CONFIG, ei_data_config(netdev_priv(dev)));
	ei_clear_remote_count(dev);
	ei_write(dev, EI_RX_CONFIG, EI_RXCFG_MONITOR);
	ei_write(dev, EI_TX_CONFIG, EI_TXCFG_LOOPBACK);
}

static void ei_empty_buffers(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	ei_write(dev, EI_TX_PAGE, ei->tx_start_page);
	ei->tx1 = 0;
	ei->tx2 = 0;
	ei->txing = 0;

	ei_write(dev, EI_RING_START, ei->rx_start_page);
	/* The boundary is the last page the host took, so it starts one page behind current_page,
	   wrapped to the ring's end. With a ring from 0x46 up to a stop page of 0x80, it is 0x7f while
	   reading starts at 0x46. */
	ei_write(dev, EI_BOUNDARY, ei->stop_page - 1);
	ei_write(dev, EI_RING_STOP, ei->stop_page);
	ei->current_page = ei->rx_start_page;
}

/* Forgets pending causes, so that none of them fires under the new mask. */
static void ei_reset_interrupts(struct net_device *dev, u8 mask)
{
	ei_acknowledge(dev, EI_IRQ_EVERY);
	ei_write(dev, EI_IRQ_MASK, mask);
}

/* Needs register page 1. */
static void ei_load_station_address(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	int i;

	for (i = 0; i < ETH_ALEN; i++) {
		/* On page 0 the same ports hold the ring and transmit registers: EI_STATION(0) is 0x01,
		   which is EI_RING_START there. */
		ei_write(dev, EI_STATION(i), dev->dev_addr[i]);
		if (netif_msg_probe(ei) &&
		    ei_read(dev, EI_STATION(i)) != dev->dev_addr[i])
			netdev_err(dev, "Hw. address read/write mismap %d\n",
				   i);
	}
}

static void ei_start(struct net_device *dev)
{
	ei_reset_interrupts(dev, EI_IRQ_ENABLED);
	/* The card starts while still in the loopback and monitor modes that ei_isolate set. Only then
	   are its transmitter and receiver joined to the wire. */
	ei_command(dev, EI_CMD_START);
	ei_write(dev, EI_TX_CONFIG, EI_TXCFG_NORMAL);
	ei_write(dev, EI_RX_CONFIG, EI_RXCFG_BROADCAST);
	do_set_multicast_list(dev);
}

void __NSlanbase_init(struct net_device *dev, bool start)
{
	struct ei_device *ei = netdev_priv(dev);

	ei_isolate(dev);
	ei_empty_buffers(dev);
	ei_reset_interrupts(dev, 0);

	ei_command(dev, EI_CMD_STOP | EI_CMD_PAGE1);
	ei_load_station_address(dev);
	/* This is also current_page, so the ring starts out empty: the card stores its next frame
	   where the host reads next. */
	ei_write(dev, EI_WRITE_PAGE, ei->rx_start_page);
	/* Goes back to page 0, which the callers count on, with the card still stopped. */
	ei_command(dev, EI_CMD_STOP);

	if (start)
		ei_start(dev);
}

void NSlanbase_init(struct net_device *dev, int start)
{
	__NSlanbase_init(dev, start);
}
EXPORT_SYMBOL(NSlanbase_init);

int ei_open(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	unsigned long flags;

	/* A period set by the board is kept. The default is in jiffies, so 50 is half a second at 100
	   ticks a second. */
	if (dev->watchdog_timeo <= 0)
		dev->watchdog_timeo = EI_DEFAULT_WATCHDOG_TICKS;

	spin_lock_irqsave(&ei->page_lock, flags);
	__NSlanbase_init(dev, true);
	netif_start_queue(dev);
	/* Cleared before the lock is released, because __ei_interrupt turns interrupts away while it
	   is set. */
	ei->irqs_masked = 0;
	spin_unlock_irqrestore(&ei->page_lock, flags);
	return 0;
}
EXPORT_SYMBOL(ei_open);

int ei_close(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	unsigned long flags;

	/* Interrupts go off as well, because ei_interrupt takes the same lock and would otherwise wait
	   for ever if it broke in on this processor. */
	spin_lock_irqsave(&ei->page_lock, flags);
	__NSlanbase_init(dev, false);
	spin_unlock_irqrestore(&ei->page_lock, flags);
	netif_stop_queue(dev);
	return 0;
}
EXPORT_SYMBOL(ei_close);

void ei_collect_tallies(struct net_device *dev)
{
	/* Reading a tally clears it, so readings are added up: 3 now and 2 later make 5. */
	dev->stats.rx_frame_errors += ei_read(dev, EI_TALLY_FRAME);
	dev->stats.rx_crc_errors += ei_read(dev, EI_TALLY_CRC);
	dev->stats.rx_missed_errors += ei_read(dev, EI_TALLY_MISSED);
}

struct net_device_stats *ei_get_stats(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	unsigned long flags;

	/* A stopped device reports the totals gathered so far, and its card is not touched. */
	if (netif_running(dev)) {
		spin_lock_irqsave(&ei->page_lock, flags);
		ei_collect_tallies(dev);
		spin_unlock_irqrestore(&ei->page_lock, flags);
	}
	return &dev->stats;
}
EXPORT_SYMBOL(ei_get_stats);
