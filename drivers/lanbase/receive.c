/*
 * The receive ring. The card stores frames from its write page onwards; the
 * host reads from the page after the boundary, and gives pages back by moving
 * the boundary. Nothing that the card reports is trusted: its memory may be
 * corrupt, and a card that has been pulled out reads as all ones.
 */

#include <linux/delay.h>
#include <linux/etherdevice.h>
#include <linux/netdevice.h>
#include <linux/skbuff.h>

#include "internal.h"

#define EI_RX_BUDGET 9
#define EI_MAX_FRAME (ETH_FRAME_LEN + ETH_FCS_LEN)
/* With the 14-byte Ethernet header, this aligns the payload. */
#define EI_RX_HEADROOM 2
/* A frame that is on the wire when the card is stopped is over by then. */
#define EI_STOP_MSECS 10

static u8 ei_read_write_page(struct net_device *dev)
{
	u8 page;

	ei_select_page1(dev);
	page = ei_read(dev, EI_WRITE_PAGE);
	ei_select_page0(dev);
	return page;
}

static u8 ei_first_unread_page(struct net_device *dev, u8 write_page)
{
	struct ei_device *ei = netdev_priv(dev);
	u8 page = ei_read(dev, EI_BOUNDARY) + 1;
	bool card_gone;

	if (page >= ei->stop_page)
		page = ei->rx_start_page;

	card_gone = page == 0 && write_page == 0xff;
	if (page != ei->current_page && !card_gone)
		netif_err(ei, rx_status, dev,
			  "mismatched read page pointers %2x vs %2x\n", page,
			  ei->current_page);
	return page;
}

/* Gives the card every page before @page. */
static void ei_release_up_to(struct net_device *dev, u8 page)
{
	struct ei_device *ei = netdev_priv(dev);

	ei->current_page = page;
	ei_write(dev, EI_BOUNDARY, page - 1);
}

/* Reads the header at @page. Returns false if it cannot be a frame's. */
static bool ei_read_header(struct net_device *dev, u8 page,
			   struct elanbase_pkt_hdr *hdr)
{
	struct ei_device *ei = netdev_priv(dev);
	int ring_pages = ei->stop_page - ei->rx_start_page;
	int slack;

	if (page < ei->rx_start_page)
		return false;
	ei->get_lanbase_hdr(dev, hdr, page);

	/* The next frame follows directly or after one more page. */
	slack = hdr->next - (page + 1 + hdr->count / EI_PAGE_SIZE);
	if (slack < 0)
		slack += ring_pages;
	return slack == 0 || slack == 1;
}

/* Passes an intact frame to the stack. Returns false without memory for it. */
static bool ei_deliver(struct net_device *dev, u8 page, int length, u8 status)
{
	struct ei_device *ei = netdev_priv(dev);
	struct sk_buff *skb = netdev_alloc_skb(dev, EI_RX_HEADROOM + length);

	if (!skb) {
		netif_err(ei, rx_err, dev,
			  "Couldn't allocate a sk_buff of size %d\n", length);
		dev->stats.rx_dropped++;
		return false;
	}

	skb_reserve(skb, EI_RX_HEADROOM);
	skb_put(skb, length);
	ei->block_input(dev, length, skb,
			page * EI_PAGE_SIZE + sizeof(struct elanbase_pkt_hdr));
	skb->protocol = eth_type_trans(skb, dev);
	if (!skb_defer_rx_timestamp(skb))
		netif_rx(skb);

	dev->stats.rx_packets++;
	dev->stats.rx_bytes += length;
	if (status & EI_RX_GROUP_ADDRESS)
		dev->stats.multicast++;
	return true;
}

/* Delivers or rejects a frame. Returns false if it must stay in the ring. */
static bool ei_take_frame(struct net_device *dev, u8 page,
			  const struct elanbase_pkt_hdr *hdr)
{
	struct ei_device *ei = netdev_priv(dev);
	int length = hdr->count - (int)sizeof(*hdr);

	if (length < ETH_ZLEN || length > EI_MAX_FRAME) {
		netif_dbg(ei, rx_status, dev,
			  "bogus packet size: %d, status=%#2x nxpg=%#2x\n",
			  hdr->count, hdr->status, hdr->next);
		dev->stats.rx_errors++;
		dev->stats.rx_length_errors++;
		return true;
	}

	if ((hdr->status & EI_RX_VERDICT) != EI_RX_INTACT) {
		netif_err(ei, rx_err, dev,
			  "bogus packet: status=%#2x nxpg=%#2x size=%d\n",
			  hdr->status, hdr->next, hdr->count);
		dev->stats.rx_errors++;
		if (hdr->status & EI_RX_FIFO_OVERRUN)
			dev->stats.rx_fifo_errors++;
		return true;
	}

	return ei_deliver(dev, page, length, hdr->status);
}

/* Deals with the oldest frame. Returns whether to look for another. */
static bool ei_receive_one(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	u8 write_page = ei_read_write_page(dev);
	u8 page = ei_first_unread_page(dev, write_page);
	struct elanbase_pkt_hdr hdr;

	if (page == write_page)
		return false;

	if (!ei_read_header(dev, page, &hdr)) {
		/* The chain is broken: skip to the card's next frame. */
		ei_release_up_to(dev, write_page);
		dev->stats.rx_errors++;
		return true;
	}

	if (!ei_take_frame(dev, page, &hdr))
		return false;

	if (hdr.next >= ei->stop_page) {
		netdev_notice(dev, "next frame inconsistency, %#2x\n",
			      hdr.next);
		hdr.next = ei->rx_start_page;
	}
	ei_release_up_to(dev, hdr.next);
	return true;
}

void ei_receive(struct net_device *dev)
{
	int budget = EI_RX_BUDGET;

	while (budget > 0 && ei_receive_one(dev))
		budget--;
	ei_acknowledge(dev, EI_IRQ_RX | EI_IRQ_RX_ERROR);
}

/*
 * A card whose ring has overflowed must be stopped before it receives again.
 * It is restarted in loopback, so that the ring does not fill as it is drained.
 */
void ei_rx_overrun(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	bool was_sending = ei_transmitting(dev);
	bool resend;

	ei_command(dev, EI_CMD_STOP);
	netif_dbg(ei, rx_err, dev, "Receiver overrun\n");
	dev->stats.rx_over_errors++;
	mdelay(EI_STOP_MSECS);
	ei_clear_remote_count(dev);

	/* The stop cancels a frame that was not yet on the wire. */
	resend = was_sending &&
		 !(ei_read(dev, EI_IRQ_STATUS) & (EI_IRQ_TX | EI_IRQ_TX_ERROR));

	ei_write(dev, EI_TX_CONFIG, EI_TXCFG_LOOPBACK);
	ei_command(dev, EI_CMD_START);
	ei_receive(dev);
	ei_acknowledge(dev, EI_IRQ_OVERRUN);
	ei_write(dev, EI_TX_CONFIG, EI_TXCFG_NORMAL);

	if (resend)
		ei_command(dev, EI_CMD_START | EI_CMD_TRANSMIT);
}
