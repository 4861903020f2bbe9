/*
 * The layers of the core, from the bottom. A function that uses the lines needs
 * the port's mutex held. It fails with -EIO when the target does not answer in
 * time, and with -EBUSY when the target refuses a command.
 */
#ifndef C2PORT_INTERNAL_H
#define C2PORT_INTERNAL_H

#include <linux/sysfs.h>

#include "c2port.h"

static inline u32 c2port_flash_size(const struct c2port_device *port)
{
	return (u32)port->ops->blocks_num * port->ops->block_size;
}

/* wire.c: frames on the two lines. A read returns its byte or an error. */
void c2port_connect(struct c2port_device *port, bool on);
void c2port_pulse_reset(struct c2port_device *port);
void c2port_write_ar(struct c2port_device *port, u8 address);
u8 c2port_read_ar(struct c2port_device *port);
int c2port_write_dr(struct c2port_device *port, u8 byte);
int c2port_read_dr(struct c2port_device *port);

/* target.c: the target's registers and flash commands. */
#define C2PORT_REG_DEVICE_ID   0x00
#define C2PORT_REG_REVISION_ID 0x01

int c2port_read_register(struct c2port_device *port, u8 reg);
int c2port_enable_flash(struct c2port_device *port);
int c2port_erase_flash(struct c2port_device *port);

/*
 * These move one block, and return its length: at most @count and 128, and
 * short of the end of the flash. An offset that no command can name is -EINVAL.
 */
int c2port_read_flash(struct c2port_device *port, loff_t offset, u8 *data,
		      size_t count);
int c2port_write_flash(struct c2port_device *port, loff_t offset,
		       const u8 *data, size_t count);

/* attributes.c: the files of a port's device, whose driver data is the port. */
extern const struct attribute_group *c2port_groups[];
extern struct bin_attribute c2port_flash_file;

#endif /* C2PORT_INTERNAL_H */
