/*
 * Registers of the lanbase-family Ethernet controller.
 *
 * Sixteen ports from the device's I/O base show one page of registers at a
 * time. The command register is on every page, and selects the page.
 */
#ifndef LANBASE_REGS_H
#define LANBASE_REGS_H

#define EI_COMMAND 0x00

/* Page 0, written */
#define EI_RING_START	   0x01
#define EI_RING_STOP	   0x02
#define EI_BOUNDARY	   0x03 /* also read: the last page the host took */
#define EI_TX_PAGE	   0x04
#define EI_TX_COUNT_LO	   0x05
#define EI_TX_COUNT_HI	   0x06
#define EI_IRQ_STATUS	   0x07 /* also read; writing a 1 acknowledges */
#define EI_REMOTE_COUNT_LO 0x0a
#define EI_REMOTE_COUNT_HI 0x0b
#define EI_RX_CONFIG	   0x0c
#define EI_TX_CONFIG	   0x0d
#define EI_DATA_CONFIG	   0x0e
#define EI_IRQ_MASK	   0x0f

/* Page 0, read. Reading a tally clears it. */
#define EI_TX_STATUS	0x04
#define EI_TALLY_FRAME	0x0d
#define EI_TALLY_CRC	0x0e
#define EI_TALLY_MISSED 0x0f

/* Page 1 */
#define EI_STATION(i) (0x01 + (i))
#define EI_WRITE_PAGE 0x07 /* where the card stores its next frame */
#define EI_FILTER(i)  (0x08 + (i))

/* EI_COMMAND. With neither STOP nor START the card stays as it is. */
#define EI_CMD_STOP	0x01
#define EI_CMD_START	0x02
#define EI_CMD_TRANSMIT 0x04 /* reads back set until the frame is out */
#define EI_CMD_NO_DMA	0x20
#define EI_CMD_PAGE1	0x40

/* EI_IRQ_STATUS and EI_IRQ_MASK */
#define EI_IRQ_RX	0x01
#define EI_IRQ_TX	0x02
#define EI_IRQ_RX_ERROR 0x04
#define EI_IRQ_TX_ERROR 0x08
#define EI_IRQ_OVERRUN	0x10
#define EI_IRQ_TALLY	0x20
#define EI_IRQ_DMA_DONE 0x40
#define EI_IRQ_ENABLED	0x3f /* the six causes that may raise the line */
#define EI_IRQ_EVERY	0xff

/* EI_TX_STATUS */
#define EI_TX_SENT	     0x01
#define EI_TX_COLLISION	     0x04
#define EI_TX_ABORTED	     0x08
#define EI_TX_NO_CARRIER     0x10
#define EI_TX_UNDERRUN	     0x20
#define EI_TX_NO_HEARTBEAT   0x40
#define EI_TX_LATE_COLLISION 0x80

/* The status in a ring header */
#define EI_RX_VERDICT	    0x0f
#define EI_RX_INTACT	    0x01
#define EI_RX_FIFO_OVERRUN  0x08
#define EI_RX_GROUP_ADDRESS 0x20

/* EI_RX_CONFIG */
#define EI_RXCFG_BROADCAST   0x04
#define EI_RXCFG_MULTICAST   0x08
#define EI_RXCFG_PROMISCUOUS 0x10
#define EI_RXCFG_MONITOR     0x20 /* store nothing */

/* EI_TX_CONFIG */
#define EI_TXCFG_NORMAL	  0x00
#define EI_TXCFG_LOOPBACK 0x02

/* EI_DATA_CONFIG */
#define EI_DATACFG_BASE	      0x48
#define EI_DATACFG_WORD	      0x01
#define EI_DATACFG_BIG_ENDIAN 0x02

#endif /* LANBASE_REGS_H */
