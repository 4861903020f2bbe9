/*
 * A port's files in sysfs. They can be used before port->dev is set, so they
 * log against the device that they are called with.
 */

#include <linux/device.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/mutex.h>
#include <linux/sysfs.h>

#include "internal.h"

enum c2port_need {
	C2PORT_NEED_LINES,
	C2PORT_NEED_FLASH,
};

/*
 * Takes the port's mutex if what the caller needs is switched on. The flags are
 * tested under the mutex, so that they hold for the whole transaction.
 */
static bool c2port_acquire(struct c2port_device *port, enum c2port_need need)
{
	mutex_lock(&port->mutex);
	if (port->access && (need == C2PORT_NEED_LINES || port->flash_access))
		return true;
	mutex_unlock(&port->mutex);
	return false;
}

static int c2port_parse_switch(const char *text, bool *on)
{
	int value;

	if (sscanf(text, "%d", &value) != 1)
		return -EINVAL;
	*on = value != 0;
	return 0;
}

static ssize_t name_show(struct device *dev, struct device_attribute *attr,
			 char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%s\n", port->name);
}
static DEVICE_ATTR_RO(name);

static ssize_t flash_blocks_num_show(struct device *dev,
				     struct device_attribute *attr, char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%d\n", port->ops->blocks_num);
}
static DEVICE_ATTR_RO(flash_blocks_num);

static ssize_t flash_block_size_show(struct device *dev,
				     struct device_attribute *attr, char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%d\n", port->ops->block_size);
}
static DEVICE_ATTR_RO(flash_block_size);

static ssize_t flash_size_show(struct device *dev,
			       struct device_attribute *attr, char *buf)
{
	return sysfs_emit(buf, "%u\n", c2port_flash_size(dev_get_drvdata(dev)));
}
static DEVICE_ATTR_RO(flash_size);

static ssize_t access_show(struct device *dev, struct device_attribute *attr,
			   char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%d\n", READ_ONCE(port->access));
}

static ssize_t access_store(struct device *dev, struct device_attribute *attr,
			    const char *buf, size_t count)
{
	struct c2port_device *port = dev_get_drvdata(dev);
	bool on;
	int err;

	err = c2port_parse_switch(buf, &on);
	if (err)
		return err;

	mutex_lock(&port->mutex);
	WRITE_ONCE(port->access, on);
	c2port_connect(port, on);
	mutex_unlock(&port->mutex);
	return count;
}
static DEVICE_ATTR_RW(access);

static ssize_t reset_store(struct device *dev, struct device_attribute *attr,
			   const char *buf, size_t count)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	if (!c2port_acquire(port, C2PORT_NEED_LINES))
		return -EBUSY;
	c2port_pulse_reset(port);
	WRITE_ONCE(port->flash_access, false);
	mutex_unlock(&port->mutex);
	return count;
}
static DEVICE_ATTR_WO(reset);

static ssize_t c2port_show_register(struct device *dev, u8 reg, char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);
	int value;

	if (!c2port_acquire(port, C2PORT_NEED_LINES))
		return -EBUSY;
	value = c2port_read_register(port, reg);
	mutex_unlock(&port->mutex);

	if (value < 0) {
		dev_err(dev, "cannot read from %s\n", port->name);
		return value;
	}
	return sysfs_emit(buf, "%d\n", value);
}

static ssize_t dev_id_show(struct device *dev, struct device_attribute *attr,
			   char *buf)
{
	return c2port_show_register(dev, C2PORT_REG_DEVICE_ID, buf);
}
static DEVICE_ATTR_RO(dev_id);

static ssize_t rev_id_show(struct device *dev, struct device_attribute *attr,
			   char *buf)
{
	return c2port_show_register(dev, C2PORT_REG_REVISION_ID, buf);
}
static DEVICE_ATTR_RO(rev_id);

static ssize_t flash_access_show(struct device *dev,
				 struct device_attribute *attr, char *buf)
{
	struct c2port_device *port = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%d\n", READ_ONCE(port->flash_access));
}

static int c2port_switch_flash(struct c2port_device *port, bool on)
{
	int err;

	if (!c2port_acquire(port, C2PORT_NEED_LINES))
		return -EBUSY;
	err = on ? c2port_enable_flash(port) : 0;
	WRITE_ONCE(port->flash_access, on && !err);
	mutex_unlock(&port->mutex);
	return err;
}

static ssize_t flash_access_store(struct device *dev,
				  struct device_attribute *attr,
				  const char *buf, size_t count)
{
	struct c2port_device *port = dev_get_drvdata(dev);
	bool on;
	int err;

	err = c2port_parse_switch(buf, &on);
	if (err)
		return err;

	err = c2port_switch_flash(port, on);
	if (err) {
		dev_err(dev, "cannot enable %s flash programming\n",
			port->name);
		return err;
	}
	return count;
}
static DEVICE_ATTR_RW(flash_access);

static ssize_t flash_erase_store(struct device *dev,
				 struct device_attribute *attr, const char *buf,
				 size_t count)
{
	struct c2port_device *port = dev_get_drvdata(dev);
	int err;

	if (!c2port_acquire(port, C2PORT_NEED_FLASH))
		return -EBUSY;
	err = c2port_erase_flash(port);
	mutex_unlock(&port->mutex);

	if (err) {
		dev_err(dev, "cannot erase %s flash\n", port->name);
		return err;
	}
	return count;
}
static DEVICE_ATTR_WO(flash_erase);

static ssize_t flash_data_read(struct file *file, struct kobject *kobj,
			       struct bin_attribute *attr, char *buf,
			       loff_t offset, size_t count)
{
	struct device *dev = kobj_to_dev(kobj);
	struct c2port_device *port = dev_get_drvdata(dev);
	int moved;

	if (!c2port_acquire(port, C2PORT_NEED_FLASH))
		return -EBUSY;
	moved = c2port_read_flash(port, offset, (u8 *)buf, count);
	mutex_unlock(&port->mutex);

	if (moved < 0)
		dev_err(dev, "cannot read %s flash\n", port->name);
	return moved;
}

static ssize_t flash_data_write(struct file *file, struct kobject *kobj,
				struct bin_attribute *attr, char *buf,
				loff_t offset, size_t count)
{
	struct device *dev = kobj_to_dev(kobj);
	struct c2port_device *port = dev_get_drvdata(dev);
	int moved;

	if (!c2port_acquire(port, C2PORT_NEED_FLASH))
		return -EBUSY;
	moved = c2port_write_flash(port, offset, (const u8 *)buf, count);
	mutex_unlock(&port->mutex);

	if (moved < 0)
		dev_err(dev, "cannot write %s flash\n", port->name);
	return moved;
}

struct bin_attribute c2port_flash_file = {
	.attr = { .name = "flash_data", .mode = 0644 },
	.read = flash_data_read,
	.write = flash_data_write,
};

static struct attribute *c2port_text_files[] = {
	&dev_attr_name.attr,
	&dev_attr_flash_blocks_num.attr,
	&dev_attr_flash_block_size.attr,
	&dev_attr_flash_size.attr,
	&dev_attr_access.attr,
	&dev_attr_reset.attr,
	&dev_attr_dev_id.attr,
	&dev_attr_rev_id.attr,
	&dev_attr_flash_access.attr,
	&dev_attr_flash_erase.attr,
	NULL,
};

static struct bin_attribute *c2port_binary_files[] = {
	&c2port_flash_file,
	NULL,
};

static const struct attribute_group c2port_group = {
	.attrs = c2port_text_files,
	.bin_attrs = c2port_binary_files,
};

const struct attribute_group *c2port_groups[] = {
	&c2port_group,
	NULL,
};
