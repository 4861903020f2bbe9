/*
 * A board driver for the modelled lanbase card, whose 16 KiB of buffer memory
 * is reached through an address latch and a data port.
 */

#include <linux/errno.h>
#include <linux/etherdevice.h>
#include <linux/ethtool.h>
#include <linux/io.h>
#include <linux/module.h>
#include <linux/spinlock.h>
#include <linux/string.h>

#include "lanbase.h"
#include "lanboard.h"

#define BOARD_IO  0x300
#define BOARD_IRQ 5

#define BOARD_ADDRESS_LO 0x10
#define BOARD_ADDRESS_HI 0x11
#define BOARD_DATA	 0x12
#define BOARD_RESET	 0x13 /* the byte written chooses the transceiver */

#define BOARD_FIRST_PAGE 0x40
#define BOARD_STOP_PAGE	 0x80

/* The core reads the device's private area as a struct ei_device and this driver reads it as a
   struct lanboard, so ei must stay the first member. */
struct lanboard {
	struct ei_device ei;
	unsigned long data_port;
};

/* Read once, by lanboard_describe at load; the permission of 0 keeps them out of sysfs. */
static int word16, bigendian, watchdog, masked;
module_param(word16, int, 0);
module_param(bigendian, int, 0);
module_param(watchdog, int, 0);
module_param(masked, int, 0);

static struct net_device *lanboard_dev;

/* Points the data port at @offset of the card's memory, and returns it. */
static unsigned long lanboard_seek(struct net_device *dev, int offset)
{
	struct lanboard *board = netdev_priv(dev);

	/* Offset 0x4c04 is latched as 0x04 and then 0x4c. The string reads and writes that follow use
	   one data port throughout, so they rely on the card to advance the address. */
	outb(offset & 0xff, dev->base_addr + BOARD_ADDRESS_LO);
	outb(offset >> 8, dev->base_addr + BOARD_ADDRESS_HI);
	return board->data_port;
}

static void lanboard_read_ring(struct net_device *dev, int offset, u8 *bytes,
			       int count)
{
	struct ei_device *ei = netdev_priv(dev);
	int start = ei->rx_start_page * EI_PAGE_SIZE;
	int stop = ei->stop_page * EI_PAGE_SIZE;
	/* The ring wraps at stop: 300 bytes from 0x7f04 are read as 252 up to 0x8000, then 48 from the
	   ring's first page. */
	int first = min_t(int, count, stop - offset);

	/* The receive code keeps to this range: ei_first_unread_page wraps a page at or past
	   stop_page, and ei_read_header refuses one below the ring. */
	BUG_ON(offset < start || offset >= stop);
	insb(lanboard_seek(dev, offset), bytes, first);
	if (first < count)
		insb(lanboard_seek(dev, start), bytes + first, count - first);
}

static void lanboard_get_hdr(struct net_device *dev,
			     struct elanbase_pkt_hdr *hdr, int page)
{
	lanboard_read_ring(dev, page * EI_PAGE_SIZE, (u8 *)hdr, sizeof(*hdr));
}

static void lanboard_input(struct net_device *dev, int count,
			   struct sk_buff *skb, int ring_offset)
{
	/* ei_deliver has already extended the buffer by count bytes with skb_put. */
	lanboard_read_ring(dev, ring_offset, skb->data, count);
}

static void lanboard_output(struct net_device *dev, int count, const u8 *data,
			    int page)
{
	/* No wrapping here: the transmit slots lie below the ring. */
	outsb(lanboard_seek(dev, page * EI_PAGE_SIZE), data, count);
}

static void lanboard_reset(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	/* After a timeout with no interrupt cause and nothing ever sent, ei_diagnose_timeout flips
	   interface_num, so the reset that follows switches sockets. */
	outb(ei->interface_num, dev->base_addr + BOARD_RESET);
}

static u32 lanboard_get_msglevel(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);

	return ei->msg_enable;
}

static const struct ethtool_ops lanboard_ethtool_ops = {
	.get_msglevel = lanboard_get_msglevel,
};

/* Runs before the card is initialised and its interrupt requested, so the hooks and page limits
   are in place by then. */
static void lanboard_describe(struct net_device *dev)
{
	struct lanboard *board = netdev_priv(dev);
	struct ei_device *ei = &board->ei;

	dev->base_addr = BOARD_IO;
	dev->irq = BOARD_IRQ;
	dev->watchdog_timeo = watchdog;
	dev->ethtool_ops = &lanboard_ethtool_ops;
	memcpy(dev->dev_addr, "\x02\x11\x22\x33\x44\x55", ETH_ALEN);
	board->data_port = BOARD_IO + BOARD_DATA;

	ei->name = "lanboard";
	ei->reset_lanbase = lanboard_reset;
	ei->get_lanbase_hdr = lanboard_get_hdr;
	ei->block_input = lanboard_input;
	ei->block_output = lanboard_output;
	ei->word16 = word16;
	ei->bigendian = bigendian;
	ei->irqs_masked = masked;
	ei->tx_start_page = BOARD_FIRST_PAGE;
	/* The ring starts past both transmit slots, which ei_slot_page lays end to end from
	   tx_start_page. */
	ei->rx_start_page = BOARD_FIRST_PAGE + 2 * EI_TX_SLOT_PAGES;
	ei->stop_page = BOARD_STOP_PAGE;
}

static int lanboard_attach(struct net_device *dev)
{
	int err = request_irq(dev->irq, ei_interrupt, 0, "lanboard", dev);

	if (err)
		return err;
	/* The handler is installed before the device becomes visible and can be opened. On failure the
	   line is given back here, but the device is left to the caller. */
	err = register_netdev(dev);
	if (err)
		free_irq(dev->irq, dev);
	return err;
}

void lanboard_read_transmitter(struct lanboard_transmitter *state)
{
	struct ei_device *ei = netdev_priv(lanboard_dev);
	unsigned long flags;

	/* The core changes these fields under page_lock, so holding it gives three values from the
	   same moment. */
	spin_lock_irqsave(&ei->page_lock, flags);
	state->tx1 = ei->tx1;
	state->tx2 = ei->tx2;
	state->lasttx = ei->lasttx;
	spin_unlock_irqrestore(&ei->page_lock, flags);
}
EXPORT_SYMBOL(lanboard_read_transmitter);

void lanboard_mark_last_tx(int lasttx)
{
	struct ei_device *ei = netdev_priv(lanboard_dev);
	unsigned long flags;

	spin_lock_irqsave(&ei->page_lock, flags);
	/* With 7 here, for example, the next ei_finish_slot logs a bogus last_tx_buffer, then sets the
	   mark afresh. */
	ei->lasttx = lasttx;
	spin_unlock_irqrestore(&ei->page_lock, flags);
}
EXPORT_SYMBOL(lanboard_mark_last_tx);

static int __init lanboard_init(void)
{
	int err;

	/* Only the part beyond struct ei_device is asked for, as the allocator accounts for that
	   itself. */
	lanboard_dev = __alloc_ei_netdev(sizeof(struct lanboard) -
					 sizeof(struct ei_device));
	if (!lanboard_dev)
		return -ENOMEM;

	lanboard_describe(lanboard_dev);
	NSlanbase_init(lanboard_dev, 0);
	err = lanboard_attach(lanboard_dev);
	if (err)
		free_netdev(lanboard_dev);
	return err;
}
module_init(lanboard_init);

static void __exit lanboard_exit(void)
{
	/* Unregistering closes the device while its interrupt still works; the memory goes last
	   because both earlier steps use it. */
	unregister_netdev(lanboard_dev);
	free_irq(lanboard_dev->irq, lanboard_dev);
	free_netdev(lanboard_dev);
}
module_exit(lanboard_exit);
