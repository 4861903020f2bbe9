/* The calling processor's interrupt switch. */
#pragma once

unsigned long host_irq_save(void);
void local_irq_restore(unsigned long flags);

#define local_irq_save(flags) ((flags) = host_irq_save())
