/*
 * Drives a C2 port whose controls sit at consecutive I/O ports from a configured base.
 * c2board_attach allocates a board with a hook table inside it and registers that table; a hook is
 * later given only the port, and works back from the table to the board and its base. The
 * configuration can leave out one hook or the whole table. A successful attach leaves the caller
 * owning the board until c2board_detach.
 */
#include <linux/err.h>
#include <linux/errno.h>
#include <linux/io.h>
#include <linux/module.h>
#include <linux/slab.h>

#include "c2board.h"
#include "c2port.h"

enum {
	BOARD_CONNECT,
	BOARD_DIRECTION,
	BOARD_C2D,
	BOARD_C2CK
};

struct c2board {
	struct c2port_ops ops;
	unsigned long io;
	struct c2port_device *port;
};

static unsigned long c2board_io(struct c2port_device *port)
{
	/* This holds only while port->ops is the very table embedded in the board; a copy elsewhere
	   would yield a garbage base. */
	return container_of(port->ops, struct c2board, ops)->io;
}

static void c2board_access(struct c2port_device *port, int status)
{
	outb(status, c2board_io(port) + BOARD_CONNECT);
}

static void c2board_c2d_dir(struct c2port_device *port, int direction)
{
	outb(direction, c2board_io(port) + BOARD_DIRECTION);
}

static int c2board_c2d_get(struct c2port_device *port)
{
	return inb(c2board_io(port) + BOARD_C2D);
}

static void c2board_c2d_set(struct c2port_device *port, int level)
{
	outb(level, c2board_io(port) + BOARD_C2D);
}

static void c2board_c2ck_set(struct c2port_device *port, int level)
{
	outb(level, c2board_io(port) + BOARD_C2CK);
}

static const struct c2port_ops *c2board_ops(struct c2port_ops *ops,
					    const struct c2board_config *config)
{
	enum c2board_omission omit = config->omission;

	ops->block_size = config->block_size;
	ops->blocks_num = config->blocks;
	ops->access = omit == C2BOARD_NO_ACCESS ? NULL : c2board_access;
	ops->c2d_dir = omit == C2BOARD_NO_C2D_DIR ? NULL : c2board_c2d_dir;
	ops->c2d_get = omit == C2BOARD_NO_C2D_GET ? NULL : c2board_c2d_get;
	ops->c2d_set = omit == C2BOARD_NO_C2D_SET ? NULL : c2board_c2d_set;
	ops->c2ck_set = omit == C2BOARD_NO_C2CK_SET ? NULL : c2board_c2ck_set;
	return omit == C2BOARD_NO_OPS ? NULL : ops;
}

int c2board_attach(const struct c2board_config *config, struct c2board **result)
{
	struct c2board *board = kzalloc(sizeof(*board), GFP_KERNEL);
	int err;

	if (!board)
		return -ENOMEM;

	/* Set before registering, so that a hook called from then on finds its base. */
	board->io = config->io;
	board->port = c2port_device_register(config->name,
					     c2board_ops(&board->ops, config));
	err = PTR_ERR_OR_ZERO(board->port);
	/* On failure *result is left untouched, so the caller's pointer keeps its earlier value. */
	if (err)
		kfree(board);
	else
		*result = board;
	return err;
}
EXPORT_SYMBOL(c2board_attach);

void c2board_detach(struct c2board *board)
{
	/* Unregister first: the hook table lives in the memory freed next. */
	c2port_device_unregister(board ? board->port : NULL);
	kfree(board);
}
EXPORT_SYMBOL(c2board_detach);

static int __init c2board_init(void)
{
	return 0;
}
module_init(c2board_init);

static void __exit c2board_exit(void)
{
}
module_exit(c2board_exit);
