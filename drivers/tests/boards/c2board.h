/* A board driver for the modelled C2 target: each line is a port of its own. */
#pragma once

/* A hook to leave out, or the whole table. */
enum c2board_omission {
	C2BOARD_COMPLETE,
	C2BOARD_NO_ACCESS,
	C2BOARD_NO_C2D_DIR,
	C2BOARD_NO_C2D_GET,
	C2BOARD_NO_C2D_SET,
	C2BOARD_NO_C2CK_SET,
	C2BOARD_NO_OPS,
};

struct c2board_config {
	const char *name;
	unsigned long io;
	unsigned short block_size;
	unsigned short blocks;
	enum c2board_omission omission;
};

struct c2board;

/* Registers a port. Returns 0 or a negative error. */
int c2board_attach(const struct c2board_config *config, struct c2board **board);
void c2board_detach(struct c2board *board);
