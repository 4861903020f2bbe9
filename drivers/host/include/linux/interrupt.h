/* Interrupt lines: level-triggered, with one handler each. */
#pragma once

typedef enum irqreturn {
	IRQ_NONE,
	IRQ_HANDLED
} irqreturn_t;
typedef irqreturn_t (*irq_handler_t)(int irq, void *cookie);

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags,
		const char *name, void *cookie);
void free_irq(unsigned int irq, void *cookie);

/* These nest. */
void disable_irq(unsigned int irq);
void disable_irq_nosync(unsigned int irq);
void enable_irq(unsigned int irq);
