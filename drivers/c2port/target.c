/*
 * Conversations with the target. Flash commands pass a byte at a time through
 * one data register; an address read tells whether the target has taken the
 * last byte, and whether it has one to give.
 */

#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/kernel.h>

#include "internal.h"

#define C2PORT_REG_FLASH_CONTROL 0x02
#define C2PORT_REG_FLASH_DATA	 0xb4

#define C2PORT_OUT_READY 0x01
#define C2PORT_IN_BUSY	 0x02

#define C2PORT_CMD_ERASE 0x03
#define C2PORT_CMD_READ	 0x06
#define C2PORT_CMD_WRITE 0x07
#define C2PORT_ACCEPTED	 0x0d

#define C2PORT_FLASH_KEY_1	 0x02
#define C2PORT_FLASH_KEY_2	 0x01
#define C2PORT_FLASH_START_MSECS 25

#define C2PORT_IN_BUSY_POLLS   20
#define C2PORT_OUT_READY_POLLS 10000

#define C2PORT_MAX_BLOCK 128
/* A block command has two bytes for its address. */
#define C2PORT_ADDRESS_SPACE 0x10000

static int c2port_poll(struct c2port_device *port, u8 bit, u8 wanted, int polls)
{
	while (polls-- > 0) {
		if ((c2port_read_ar(port) & bit) == wanted)
			return 0;
		udelay(1);
	}
	return -EIO;
}

static int c2port_poll_in_busy(struct c2port_device *port)
{
	return c2port_poll(port, C2PORT_IN_BUSY, 0, C2PORT_IN_BUSY_POLLS);
}

static int c2port_poll_out_ready(struct c2port_device *port)
{
	return c2port_poll(port, C2PORT_OUT_READY, C2PORT_OUT_READY,
			   C2PORT_OUT_READY_POLLS);
}

static int c2port_put(struct c2port_device *port, const u8 *bytes, int count)
{
	int err, i;

	for (i = 0; i < count; i++) {
		err = c2port_write_dr(port, bytes[i]);
		if (err)
			return err;
		err = c2port_poll_in_busy(port);
		if (err)
			return err;
	}
	return 0;
}

/* Puts bytes, and waits until the target has acted on them. */
static int c2port_submit(struct c2port_device *port, const u8 *bytes, int count)
{
	int err = c2port_put(port, bytes, count);

	return err ?: c2port_poll_out_ready(port);
}

static int c2port_get(struct c2port_device *port, u8 *bytes, int count)
{
	int err, byte, i;

	for (i = 0; i < count; i++) {
		err = c2port_poll_out_ready(port);
		if (err)
			return err;
		byte = c2port_read_dr(port);
		if (byte < 0)
			return byte;
		bytes[i] = byte;
	}
	return 0;
}

/* Submits a command or its arguments, and reads the target's verdict. */
static int c2port_request(struct c2port_device *port, const u8 *bytes,
			  int count)
{
	int err = c2port_submit(port, bytes, count);
	int verdict;

	if (err)
		return err;
	verdict = c2port_read_dr(port);
	if (verdict < 0)
		return verdict;
	return verdict == C2PORT_ACCEPTED ? 0 : -EBUSY;
}

static int c2port_command(struct c2port_device *port, u8 command)
{
	c2port_write_ar(port, C2PORT_REG_FLASH_DATA);
	return c2port_request(port, &command, 1);
}

int c2port_read_register(struct c2port_device *port, u8 reg)
{
	c2port_write_ar(port, reg);
	return c2port_read_dr(port);
}

int c2port_enable_flash(struct c2port_device *port)
{
	int err;

	c2port_write_ar(port, C2PORT_REG_FLASH_CONTROL);
	err = c2port_write_dr(port, C2PORT_FLASH_KEY_1);
	if (err)
		return err;
	err = c2port_write_dr(port, C2PORT_FLASH_KEY_2);
	if (err)
		return err;

	mdelay(C2PORT_FLASH_START_MSECS);
	return 0;
}

int c2port_erase_flash(struct c2port_device *port)
{
	static const u8 arming[] = { 0xde, 0xad, 0xa5 };
	int err = c2port_command(port, C2PORT_CMD_ERASE);

	return err ?: c2port_submit(port, arming, sizeof(arming));
}

/* How many of @count bytes at @offset one block command can move. */
static int c2port_block_length(const struct c2port_device *port, loff_t offset,
			       size_t count)
{
	u32 end = min_t(u32, c2port_flash_size(port), C2PORT_ADDRESS_SPACE);

	if (offset >= end)
		return -EINVAL;
	count = min_t(size_t, count, end - offset);
	return min_t(size_t, count, C2PORT_MAX_BLOCK);
}

static int c2port_start_block(struct c2port_device *port, u8 command,
			      u16 address, u8 length)
{
	const u8 arguments[] = { address >> 8, address & 0xff, length };
	int err = c2port_command(port, command);

	return err ?: c2port_request(port, arguments, sizeof(arguments));
}

int c2port_read_flash(struct c2port_device *port, loff_t offset, u8 *data,
		      size_t count)
{
	int length, err;

	if (offset >= c2port_flash_size(port) || !count)
		return 0;

	length = c2port_block_length(port, offset, count);
	if (length < 0)
		return length;

	err = c2port_start_block(port, C2PORT_CMD_READ, offset, length);
	if (err)
		return err;
	err = c2port_get(port, data, length);
	return err ?: length;
}

int c2port_write_flash(struct c2port_device *port, loff_t offset,
		       const u8 *data, size_t count)
{
	int length = c2port_block_length(port, offset, count);
	int err;

	if (length <= 0)
		return length;

	err = c2port_start_block(port, C2PORT_CMD_WRITE, offset, length);
	if (err)
		return err;
	err = c2port_submit(port, data, length);
	return err ?: length;
}
