/*
 * The transmitter. It has two slots in the card's memory, numbered 1 and 2, so
 * that a frame can be loaded into one while the other is on the wire.
 */

#include <linux/etherdevice.h>
#include <linux/interrupt.h>
#include <linux/jiffies.h>
#include <linux/module.h>
#include <linux/netdevice.h>
#include <linux/skbuff.h>
#include <linux/spinlock.h>
#include <linux/string.h>

#include "internal.h"

/* A slot's state is one of these, or the length of the frame waiting in it. */
#define EI_SLOT_FREE	0
#define EI_SLOT_SENDING (-1)

#define EI_IDLE_AFTER(slot)	((slot) == 1 ? 20 : 10)
#define EI_COLLISIONS_PER_ABORT 16

static s16 *ei_slot_state(struct ei_device *ei, int slot)
{
	return slot == 1 ? &ei->tx1 : &ei->tx2;
}

static int ei_slot_page(const struct ei_device *ei, int slot)
{
	return ei->tx_start_page + (slot - 1) * EI_TX_SLOT_PAGES;
}

static void NSlanbase_trigger_send(struct net_device *dev, unsigned int length,
				   int page)
{
	ei_select_page0(dev);
	if (ei_transmitting(dev)) {
		netdev_warn(dev,
			    "trigger_send() called with the transmitter busy\n");
		return;
	}

	ei_write(dev, EI_TX_COUNT_LO, length & 0xff);
	ei_write(dev, EI_TX_COUNT_HI, length >> 8);
	ei_write(dev, EI_TX_PAGE, page);
	ei_command(dev, EI_CMD_START | EI_CMD_TRANSMIT);
}

static void ei_send_slot(struct net_device *dev, int slot)
{
	struct ei_device *ei = netdev_priv(dev);
	s16 *state = ei_slot_state(ei, slot);

	ei->txing = 1;
	NSlanbase_trigger_send(dev, *state, ei_slot_page(ei, slot));
	*state = EI_SLOT_SENDING;
}

/*
 * Takes page_lock for work that is too slow to do with the processor's
 * interrupts off. Only this card's line is held back. A handler already running
 * elsewhere is not waited for here: the lock does that.
 */
static void ei_lock_for_slow_work(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	disable_irq_nosync(dev->irq);
	spin_lock(&ei->page_lock);
}

static void ei_unlock_after_slow_work(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	spin_unlock(&ei->page_lock);
	enable_irq(dev->irq);
}

/* Returns the slot to load next, or 0 when both are taken. */
static int ei_find_free_slot(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	if (ei->tx1 == EI_SLOT_FREE) {
		if (ei->tx2 > 0)
			netif_dbg(ei, tx_queued, dev,
				  "idle transmitter tx2=%d, lasttx=%d, txing=%d\n",
				  ei->tx2, ei->lasttx, ei->txing);
		return 1;
	}
	if (ei->tx2 == EI_SLOT_FREE) {
		if (ei->tx1 > 0)
			netif_dbg(ei, tx_queued, dev,
				  "idle transmitter, tx1=%d, lasttx=%d, txing=%d\n",
				  ei->tx1, ei->lasttx, ei->txing);
		return 2;
	}
	netif_dbg(ei, tx_err, dev,
		  "No Tx buffers free! tx1=%d tx2=%d last=%d\n", ei->tx1,
		  ei->tx2, ei->lasttx);
	return 0;
}

static void ei_load_slot(struct net_device *dev, int slot, const u8 *frame,
			 unsigned int length)
{
	struct ei_device *ei = netdev_priv(dev);

	*ei_slot_state(ei, slot) = length;
	ei->block_output(dev, length, frame, ei_slot_page(ei, slot));

	if (ei->txing) {
		ei->txqueue++;
	} else {
		ei_send_slot(dev, slot);
		ei->lasttx = -slot;
	}
}

/* Hands a frame to the card. Returns false when it has no room for one. */
static bool __ei_start_xmit(struct net_device *dev, const u8 *frame,
			    unsigned int length)
{
	struct ei_device *ei = netdev_priv(dev);
	unsigned long flags;
	int slot;

	/* Quieten the card first, lest it hold a disabled line asserted. */
	spin_lock_irqsave(&ei->page_lock, flags);
	ei_write(dev, EI_IRQ_MASK, 0);
	spin_unlock_irqrestore(&ei->page_lock, flags);

	ei_lock_for_slow_work(dev);
	ei->irqs_masked = 1;

	slot = ei_find_free_slot(dev);
	if (slot)
		ei_load_slot(dev, slot, frame, length);

	if (ei->tx1 == EI_SLOT_FREE || ei->tx2 == EI_SLOT_FREE)
		netif_start_queue(dev);
	else
		netif_stop_queue(dev);

	ei->irqs_masked = 0;
	ei_write(dev, EI_IRQ_MASK, EI_IRQ_ENABLED);
	ei_unlock_after_slow_work(dev);
	return slot != 0;
}

netdev_tx_t ei_start_xmit(struct sk_buff *skb, struct net_device *dev)
{
	unsigned int length = skb->len;
	const u8 *frame = skb->data;
	u8 padded[ETH_ZLEN];

	/* Pad with zeros, or the wire would carry the slot's previous frame. */
	if (length < ETH_ZLEN) {
		memcpy(padded, frame, length);
		memset(padded + length, 0, ETH_ZLEN - length);
		frame = padded;
		length = ETH_ZLEN;
	}

	if (!__ei_start_xmit(dev, frame, length)) {
		dev->stats.tx_errors++;
		return NETDEV_TX_BUSY;
	}

	skb_tx_timestamp(skb);
	dev_consume_skb_any(skb);
	dev->stats.tx_bytes += length;
	return NETDEV_TX_OK;
}
EXPORT_SYMBOL(ei_start_xmit);

/* Frees the slot whose frame is out, and starts the other if it is loaded. */
static void ei_finish_slot(struct net_device *dev, int slot)
{
	struct ei_device *ei = netdev_priv(dev);
	s16 *state = ei_slot_state(ei, slot);
	int other = slot == 1 ? 2 : 1;

	if (ei->lasttx != slot && ei->lasttx != -slot)
		pr_err("%s: bogus last_tx_buffer %d, tx%d=%d\n", ei->name,
		       ei->lasttx, slot, *state);
	*state = EI_SLOT_FREE;

	if (*ei_slot_state(ei, other) > 0) {
		ei_send_slot(dev, other);
		netif_trans_update(dev);
		ei->lasttx = other;
	} else {
		ei->txing = 0;
		ei->lasttx = EI_IDLE_AFTER(slot);
	}
}

static void ei_count_tx_error(struct net_device_stats *stats, u8 status)
{
	stats->tx_errors++;
	if (status & EI_TX_ABORTED) {
		stats->tx_aborted_errors++;
		stats->collisions += EI_COLLISIONS_PER_ABORT;
	}
	if (status & EI_TX_NO_CARRIER)
		stats->tx_carrier_errors++;
	if (status & EI_TX_UNDERRUN)
		stats->tx_fifo_errors++;
	if (status & EI_TX_NO_HEARTBEAT)
		stats->tx_heartbeat_errors++;
	if (status & EI_TX_LATE_COLLISION)
		stats->tx_window_errors++;
}

void ei_tx_intr(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	u8 status = ei_read(dev, EI_TX_STATUS);

	ei_acknowledge(dev, EI_IRQ_TX);
	ei->txqueue--;

	if (ei->tx1 < 0)
		ei_finish_slot(dev, 1);
	else if (ei->tx2 < 0)
		ei_finish_slot(dev, 2);

	if (status & EI_TX_COLLISION)
		dev->stats.collisions++;
	if (status & EI_TX_SENT)
		dev->stats.tx_packets++;
	else
		ei_count_tx_error(&dev->stats, status);

	netif_wake_queue(dev);
}

void ei_tx_error(struct net_device *dev)
{
	u8 status = ei_read(dev, EI_TX_STATUS);

	ei_acknowledge(dev, EI_IRQ_TX_ERROR);

	/* Only these two mean that the card has given the frame up. */
	if (status & (EI_TX_ABORTED | EI_TX_UNDERRUN))
		ei_tx_intr(dev);
	else
		ei_count_tx_error(&dev->stats, status);
}

static const char *ei_timeout_reason(u8 tx_status, u8 causes)
{
	if (tx_status & EI_TX_ABORTED)
		return "excess collisions.";
	return causes ? "lost interrupt?" : "cable problem?";
}

static void ei_diagnose_timeout(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	u8 tx_status, causes;
	unsigned long flags;

	spin_lock_irqsave(&ei->page_lock, flags);
	tx_status = ei_read(dev, EI_TX_STATUS);
	causes = ei_read(dev, EI_IRQ_STATUS);
	spin_unlock_irqrestore(&ei->page_lock, flags);

	netdev_dbg(dev, "Tx timed out, %s TSR=%#2x, ISR=%#2x, t=%d\n",
		   ei_timeout_reason(tx_status, causes), tx_status, causes,
		   (int)(jiffies - dev_trans_start(dev)));

	/* Nothing has ever gone out: the cable may be in the other socket. */
	if (!causes && !dev->stats.tx_packets)
		ei->interface_num ^= 1;
}

void ei_tx_timeout(struct net_device *dev, unsigned int txqueue)
{
	struct ei_device *ei = netdev_priv(dev);

	dev->stats.tx_errors++;
	ei_diagnose_timeout(dev);

	ei_lock_for_slow_work(dev);
	/* The error is the stuck frame's; the reset loses a waiting one too. */
	if (ei->tx1 > 0 || ei->tx2 > 0)
		dev->stats.tx_dropped++;
	ei->reset_lanbase(dev);
	__NSlanbase_init(dev, true);
	ei_unlock_after_slow_work(dev);

	netif_wake_queue(dev);
}
EXPORT_SYMBOL(ei_tx_timeout);
