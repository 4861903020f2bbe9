/* The life of the module, of its device class, and of each port. */

#include <linux/device.h>
#include <linux/err.h>
#include <linux/errno.h>
#include <linux/idr.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "internal.h"

#define C2PORT_DESCRIPTION "Silicon Labs C2 port support v. 0.51.0"
#define C2PORT_LAST_ID	   2047

static struct class *c2port_class;

/* The allocator has a spin lock of its own, taken with interrupts off. */
static DEFINE_IDA(c2port_ids);

/* All ports share c2port_flash_file; each new file copies its size. */
static DEFINE_MUTEX(c2port_flash_file_lock);

static bool c2port_ops_complete(const struct c2port_ops *ops)
{
	return ops && ops->access && ops->c2d_dir && ops->c2d_get &&
	       ops->c2d_set && ops->c2ck_set;
}

static int c2port_create_device(struct c2port_device *port)
{
	mutex_lock(&c2port_flash_file_lock);
	c2port_flash_file.size = c2port_flash_size(port);
	port->dev = device_create(c2port_class, NULL, 0, port, "c2port%d",
				  port->id);
	mutex_unlock(&c2port_flash_file_lock);
	return PTR_ERR_OR_ZERO(port->dev);
}

/* Numbers the port and shows it to user space, which may use it at once. */
static int c2port_publish(struct c2port_device *port)
{
	int err;

	port->id = ida_alloc_max(&c2port_ids, C2PORT_LAST_ID, GFP_KERNEL);
	if (port->id < 0)
		return port->id;

	c2port_connect(port, false);

	err = c2port_create_device(port);
	if (err)
		ida_free(&c2port_ids, port->id);
	return err;
}

struct c2port_device *c2port_device_register(const char *name,
					     const struct c2port_ops *ops)
{
	struct c2port_device *port;
	int err;

	if (!c2port_ops_complete(ops))
		return ERR_PTR(-EINVAL);

	port = kzalloc(sizeof(*port), GFP_KERNEL);
	if (!port)
		return ERR_PTR(-ENOMEM);

	strscpy(port->name, name, sizeof(port->name));
	port->ops = ops;
	mutex_init(&port->mutex);

	err = c2port_publish(port);
	if (err) {
		kfree(port);
		return ERR_PTR(err);
	}

	dev_info(port->dev, "C2 port %s added\n", port->name);
	dev_info(port->dev,
		 "%s flash has %d blocks x %d bytes (%u bytes total)\n",
		 port->name, ops->blocks_num, ops->block_size,
		 c2port_flash_size(port));
	return port;
}
EXPORT_SYMBOL(c2port_device_register);

void c2port_device_unregister(struct c2port_device *port)
{
	if (!port)
		return;

	dev_info(port->dev, "C2 port %s removed\n", port->name);

	/* The number is the device's name: it is not free until that is. */
	device_unregister(port->dev);
	ida_free(&c2port_ids, port->id);
	kfree(port);
}
EXPORT_SYMBOL(c2port_device_unregister);

static int __init c2port_init(void)
{
	pr_info("c2port: " C2PORT_DESCRIPTION "\n");

	c2port_class = class_create(THIS_MODULE, "c2port");
	if (IS_ERR(c2port_class)) {
		pr_err("c2port: failed to allocate class\n");
		return PTR_ERR(c2port_class);
	}
	c2port_class->dev_groups = c2port_groups;
	return 0;
}
module_init(c2port_init);

static void __exit c2port_exit(void)
{
	class_destroy(c2port_class);
}
module_exit(c2port_exit);

MODULE_DESCRIPTION(C2PORT_DESCRIPTION);
MODULE_LICENSE("GPL");
