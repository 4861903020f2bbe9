/* What the board driver for the modelled card shows of the core's state. */
#pragma once

/* The transmitter, as the core keeps it in the board's struct ei_device. */
struct lanboard_transmitter {
	int tx1;
	int tx2;
	int lasttx;
};

void lanboard_read_transmitter(struct lanboard_transmitter *state);

/* Overwrites the core's mark of the slot last started, as a careless board
 * might.
 */
void lanboard_mark_last_tx(int lasttx);
