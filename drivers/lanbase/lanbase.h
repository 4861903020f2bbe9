/*
 * The board-independent core of drivers for lanbase-family Ethernet cards.
 *
 * A board driver allocates its device with __alloc_ei_netdev(), fills in the
 * I/O base, the interrupt line, the station address, and the hooks, bus width
 * and pages in struct ei_device. It then calls NSlanbase_init(dev, 0), attaches
 * ei_interrupt() to the line with the device as its cookie, and registers the
 * device.
 */
#ifndef LANBASE_H
#define LANBASE_H

#include <linux/interrupt.h>
#include <linux/netdevice.h>
#include <linux/skbuff.h>
#include <linux/spinlock.h>
#include <linux/types.h>

#include "lanbase_regs.h"

/* The card's buffer memory is addressed in pages. */
#define EI_PAGE_SIZE	 256
#define EI_TX_SLOT_PAGES 6
#define EI_FILTER_BYTES	 8

/**
 * struct elanbase_pkt_hdr - what the card writes before each received frame
 * @status: EI_RX_* bits
 * @next: the page of the following frame
 * @count: the frame's length plus this header's, in host byte order
 */
struct elanbase_pkt_hdr {
	u8 status;
	u8 next;
	u16 count;
};

/**
 * struct ei_device - the start of netdev_priv(); the board's own data follows
 * @name: the board's name, for the log
 * @reset_lanbase: resets the board
 * @get_lanbase_hdr: reads the header of the frame that starts at a ring page
 * @block_output: copies a frame into buffer memory, from the start of a page
 * @block_input: copies bytes of the ring to skb->data, wrapping at its end
 * @rmem_start: for the board: the start of its receive memory window
 * @rmem_end: for the board: the end of that window
 * @mem: for the board: its mapped memory
 * @mcfilter: the multicast hash filter last loaded
 * @open: for the board: the device is open
 * @word16: the bus is 16 bits wide
 * @bigendian: that bus is big-endian
 * @txing: a transmission is running
 * @irqs_masked: the transmit path has masked the card's interrupts
 * @dmaing: for the board: remote DMA is running
 * @tx_start_page: the first page of the two transmit slots
 * @rx_start_page: the first page of the receive ring
 * @stop_page: the page after the ring's last
 * @current_page: the ring page that the host reads next
 * @interface_num: the transceiver to use; the watchdog flips bit 0
 * @txqueue: counts frames loaded while the transmitter was busy
 * @tx1: slot 1: 0 if free, the length of a waiting frame, -1 while sending
 * @tx2: slot 2, likewise
 * @lasttx: the slot last started, negated if the transmitter was idle then;
 *	20 or 10 once it has gone idle after slot 1 or slot 2
 * @reg0: for the board
 * @reg5: for the board
 * @saved_irq: for the board
 * @reg_offsets: for the board
 * @page_lock: guards the choice of register page and the transmit state
 * @priv: for the board
 * @msg_enable: NETIF_MSG_* bits
 *
 * The hooks run with @page_lock held and register page 0 selected, and must
 * not sleep. The two that read are only ever given a page of the ring.
 */
struct ei_device {
	const char *name;
	void (*reset_lanbase)(struct net_device *dev);
	void (*get_lanbase_hdr)(struct net_device *dev,
				struct elanbase_pkt_hdr *hdr, int page);
	void (*block_output)(struct net_device *dev, int count, const u8 *data,
			     int page);
	void (*block_input)(struct net_device *dev, int count,
			    struct sk_buff *skb, int ring_offset);
	unsigned long rmem_start;
	unsigned long rmem_end;
	void __iomem *mem;
	u8 mcfilter[EI_FILTER_BYTES];
	unsigned int open : 1;
	unsigned int word16 : 1;
	unsigned int bigendian : 1;
	unsigned int txing : 1;
	unsigned int irqs_masked : 1;
	unsigned int dmaing : 1;
	u8 tx_start_page;
	u8 rx_start_page;
	u8 stop_page;
	u8 current_page;
	u8 interface_num;
	u8 txqueue;
	s16 tx1;
	s16 tx2;
	s16 lasttx;
	u8 reg0;
	u8 reg5;
	u8 saved_irq;
	const u32 *reg_offsets;
	spinlock_t page_lock;
	unsigned long priv;
	u32 msg_enable;
};

/* An "eth%d" device on ei_netdev_ops, with @size bytes for the board. */
struct net_device *__alloc_ei_netdev(int size);

/*
 * Programs the controller from scratch, which empties the ring and both
 * transmit slots, and starts it if @start is set. Once the device is
 * registered, call it with page_lock held.
 */
void NSlanbase_init(struct net_device *dev, int start);

irqreturn_t ei_interrupt(int irq, void *dev_id);

/* The operations, and each by itself for a board with a table of its own. */
extern const struct net_device_ops ei_netdev_ops;

int ei_open(struct net_device *dev);
int ei_close(struct net_device *dev);
netdev_tx_t ei_start_xmit(struct sk_buff *skb, struct net_device *dev);
void ei_tx_timeout(struct net_device *dev, unsigned int txqueue);
struct net_device_stats *ei_get_stats(struct net_device *dev);
void ei_set_multicast_list(struct net_device *dev);
void ei_poll(struct net_device *dev);

#endif /* LANBASE_H */
