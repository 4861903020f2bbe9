/*
 * The core of C2 ports: the two-wire programming interface of Silicon Labs
 * microcontrollers.
 *
 * A board driver owns the clock line C2CK and the data line C2D, and lends them
 * through five hooks. The core speaks the protocol, and shows the port as
 * /sys/class/c2port/c2portN.
 */
#ifndef C2PORT_H
#define C2PORT_H

#include <linux/device.h>
#include <linux/mutex.h>
#include <linux/types.h>

#define C2PORT_NAME_SIZE 32

/* Directions of C2D, seen from the host */
#define C2PORT_OUTPUT 0
#define C2PORT_INPUT  1

struct c2port_device;

/**
 * struct c2port_ops - a board's lines and its target's flash; outlives the port
 * @block_size: bytes in a block of flash
 * @blocks_num: blocks of flash
 * @access: connects (1) or disconnects (0) the lines. It is first called, with
 *	0, during registration, when the port has no @dev or @private_data yet.
 * @c2d_dir: turns C2D to C2PORT_OUTPUT or C2PORT_INPUT
 * @c2d_get: returns non-zero when C2D is high
 * @c2d_set: drives C2D to 0 or 1
 * @c2ck_set: drives C2CK to 0 or 1; must not sleep
 *
 * The core never runs two hooks of one port at once.
 */
struct c2port_ops {
	u16 block_size;
	u16 blocks_num;
	void (*access)(struct c2port_device *port, int status);
	void (*c2d_dir)(struct c2port_device *port, int direction);
	int (*c2d_get)(struct c2port_device *port);
	void (*c2d_set)(struct c2port_device *port, int level);
	void (*c2ck_set)(struct c2port_device *port, int level);
};

/**
 * struct c2port_device - a registered port
 * @access: the lines are connected
 * @flash_access: the target has flash programming enabled
 * @id: the N of c2portN
 * @name: the board's name for the port
 * @ops: the board's hooks
 * @mutex: held for every use of the lines, and to change the two flags
 * @dev: the class device
 * @private_data: for the board
 */
struct c2port_device {
	bool access;
	bool flash_access;
	int id;
	char name[C2PORT_NAME_SIZE];
	const struct c2port_ops *ops;
	struct mutex mutex;
	struct device *dev;
	void *private_data;
};

/*
 * Returns a new port with its lines disconnected, or an ERR_PTR(): -EINVAL when
 * a hook is missing. A name of more than 31 characters is cut short.
 */
struct c2port_device *c2port_device_register(const char *name,
					     const struct c2port_ops *ops);

/* Waits for users of the attributes, then frees the port. NULL is ignored. */
void c2port_device_unregister(struct c2port_device *port);

#endif /* C2PORT_H */
