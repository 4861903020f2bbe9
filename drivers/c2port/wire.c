/*
 * Frames on the C2 lines. Each is a start strobe, a two-bit instruction, its
 * fields with the least significant bit first, and a stop strobe. Between
 * frames C2CK is high and C2D is released.
 */

#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/irqflags.h>

#include "internal.h"

enum c2port_instruction {
	C2PORT_DATA_READ = 0,
	C2PORT_DATA_WRITE = 1,
	C2PORT_ADDRESS_READ = 2,
	C2PORT_ADDRESS_WRITE = 3,
};

#define C2PORT_INSTRUCTION_BITS 2
#define C2PORT_LENGTH_BITS	2
#define C2PORT_LENGTH_ONE_BYTE	0

#define C2PORT_STROBE_USECS 1
#define C2PORT_RESET_USECS  25
#define C2PORT_WAIT_STROBES 20

/*
 * Only its length tells a strobe from a reset, so no interrupt may stretch the
 * low phase.
 */
static void c2port_pulse_ck(struct c2port_device *port, unsigned int low_usecs)
{
	unsigned long flags;

	local_irq_save(flags);
	port->ops->c2ck_set(port, 0);
	udelay(low_usecs);
	port->ops->c2ck_set(port, 1);
	local_irq_restore(flags);
	udelay(1);
}

static void c2port_strobe_ck(struct c2port_device *port)
{
	c2port_pulse_ck(port, C2PORT_STROBE_USECS);
}

void c2port_pulse_reset(struct c2port_device *port)
{
	c2port_pulse_ck(port, C2PORT_RESET_USECS);
}

static void c2port_release_c2d(struct c2port_device *port)
{
	port->ops->c2d_dir(port, C2PORT_INPUT);
}

void c2port_connect(struct c2port_device *port, bool on)
{
	if (!on) {
		port->ops->access(port, 0);
		return;
	}

	/* Connecting with the clock low would reset the target. */
	port->ops->c2ck_set(port, 1);
	port->ops->access(port, 1);
	c2port_release_c2d(port);
}

static void c2port_send_bits(struct c2port_device *port, u8 value, int bits)
{
	int i;

	for (i = 0; i < bits; i++) {
		port->ops->c2d_set(port, (value >> i) & 1);
		c2port_strobe_ck(port);
	}
}

static bool c2port_receive_bit(struct c2port_device *port)
{
	c2port_strobe_ck(port);
	return port->ops->c2d_get(port);
}

static u8 c2port_receive_byte(struct c2port_device *port)
{
	u8 byte = 0;
	int i;

	for (i = 0; i < 8; i++)
		byte |= c2port_receive_bit(port) << i;
	return byte;
}

/* Leaves the host driving C2D. */
static void c2port_start_frame(struct c2port_device *port,
			       enum c2port_instruction instruction)
{
	c2port_strobe_ck(port);
	port->ops->c2d_dir(port, C2PORT_OUTPUT);
	c2port_send_bits(port, instruction, C2PORT_INSTRUCTION_BITS);
}

static void c2port_stop_frame(struct c2port_device *port)
{
	c2port_strobe_ck(port);
}

/* In a data frame the target holds C2D low until it has done the access. */
static int c2port_await_target(struct c2port_device *port)
{
	int i;

	c2port_release_c2d(port);
	for (i = 0; i < C2PORT_WAIT_STROBES; i++) {
		if (c2port_receive_bit(port))
			return 0;
		udelay(1);
	}
	return -EIO;
}

void c2port_write_ar(struct c2port_device *port, u8 address)
{
	c2port_start_frame(port, C2PORT_ADDRESS_WRITE);
	c2port_send_bits(port, address, 8);
	c2port_release_c2d(port);
	c2port_stop_frame(port);
}

u8 c2port_read_ar(struct c2port_device *port)
{
	u8 status;

	c2port_start_frame(port, C2PORT_ADDRESS_READ);
	c2port_release_c2d(port);
	status = c2port_receive_byte(port);
	c2port_stop_frame(port);
	return status;
}

int c2port_write_dr(struct c2port_device *port, u8 byte)
{
	int err;

	c2port_start_frame(port, C2PORT_DATA_WRITE);
	c2port_send_bits(port, C2PORT_LENGTH_ONE_BYTE, C2PORT_LENGTH_BITS);
	c2port_send_bits(port, byte, 8);
	err = c2port_await_target(port);
	if (err)
		return err;

	c2port_stop_frame(port);
	return 0;
}

int c2port_read_dr(struct c2port_device *port)
{
	u8 byte;
	int err;

	c2port_start_frame(port, C2PORT_DATA_READ);
	c2port_send_bits(port, C2PORT_LENGTH_ONE_BYTE, C2PORT_LENGTH_BITS);
	err = c2port_await_target(port);
	if (err)
		return err;

	byte = c2port_receive_byte(port);
	c2port_stop_frame(port);
	return byte;
}
