/* The interrupt handler: it hands each cause to the code that serves it. */

#include <linux/interrupt.h>
#include <linux/module.h>
#include <linux/netdevice.h>
#include <linux/spinlock.h>

#include "internal.h"

/* However busy or broken the card is, the processor is given back. */
#define EI_MAX_ROUNDS 11
/* Every bit set, which ei_give_up takes for a card that no longer answers, and does not log. */
#define EI_CARD_GONE  0xff

static void ei_serve(struct net_device *dev, u8 causes)
{
	/* An overrun is served in place of an ordinary receive, not along with it in the same round. A
	   finished transmission likewise goes before a failed one. */
	if (causes & EI_IRQ_OVERRUN)
		ei_rx_overrun(dev);
	else if (causes & (EI_IRQ_RX | EI_IRQ_RX_ERROR))
		ei_receive(dev);

	if (causes & EI_IRQ_TX)
		ei_tx_intr(dev);
	else if (causes & EI_IRQ_TX_ERROR)
		ei_tx_error(dev);

	if (causes & EI_IRQ_TALLY) {
		ei_collect_tallies(dev);
		ei_acknowledge(dev, EI_IRQ_TALLY);
	}

	/* This cause is not in EI_IRQ_ENABLED, but it can still show in the status. Left there, it
	   would keep the rounds going up to their limit. */
	if (causes & EI_IRQ_DMA_DONE)
		ei_acknowledge(dev, EI_IRQ_DMA_DONE);
}

/* Serves causes as they keep coming. Returns those left when time is up. */
static u8 ei_serve_rounds(struct net_device *dev, u8 causes)
{
	int round;

	for (round = 0; causes && round < EI_MAX_ROUNDS; round++) {
		if (!netif_running(dev)) {
			netdev_warn(dev, "interrupt from stopped card\n");
			ei_acknowledge(dev, causes);
			return 0;
		}
		ei_serve(dev, causes);
		/* This also selects page 0 again, so that the read below gets the status and not
		   EI_WRITE_PAGE, which has the same port on page 1. */
		ei_command(dev, EI_CMD_START);
		causes = ei_read(dev, EI_IRQ_STATUS);
	}
	return causes;
}

static void ei_give_up(struct net_device *dev, u8 causes)
{
	ei_command(dev, EI_CMD_START);
	if (causes != EI_CARD_GONE)
		netdev_warn(dev, "Too much work at interrupt, status %#2.2x\n",
			    causes);
	ei_acknowledge(dev, EI_IRQ_ENABLED);
}

/* Needs page_lock held. */
static irqreturn_t __ei_interrupt(struct net_device *dev)
{
	struct ei_device *ei = netdev_priv(dev);
	u8 causes;

	if (ei->irqs_masked) {
		netdev_err(dev,
			   "Interrupted while interrupts are masked! isr=%#2x imr=%#2x\n",
			   ei_read(dev, EI_IRQ_STATUS),
			   ei_read(dev, EI_IRQ_MASK));
		/* Tells the kernel that this device did not raise the interrupt, which matters when the
		   line is shared. */
		return IRQ_NONE;
	}

	ei_select_page0(dev);
	causes = ei_read(dev, EI_IRQ_STATUS);
	netif_dbg(ei, intr, dev, "interrupt(isr=%#2.2x)\n", causes);
	if (!causes)
		return IRQ_NONE;

	causes = ei_serve_rounds(dev, causes);
	if (causes && netif_msg_intr(ei))
		ei_give_up(dev, causes);
	return IRQ_HANDLED;
}

irqreturn_t ei_interrupt(int irq, void *dev_id)
{
	struct net_device *dev = dev_id;
	struct ei_device *ei = netdev_priv(dev);
	irqreturn_t result;

	spin_lock(&ei->page_lock);
	result = __ei_interrupt(dev);
	spin_unlock(&ei->page_lock);
	return result;
}
EXPORT_SYMBOL(ei_interrupt);

void ei_poll(struct net_device *dev)
{
	/* ei_interrupt takes page_lock without turning interrupts off, so the line is silenced first.
	   Otherwise the real handler could break in on this processor and wait for ever for the lock. */
	disable_irq(dev->irq);
	ei_interrupt(dev->irq, dev);
	enable_irq(dev->irq);
}
EXPORT_SYMBOL(ei_poll);
