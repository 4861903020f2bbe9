/* Device classes, their devices, and those devices' attributes. */
#pragma once

#include "printk.h"
#include "sysfs.h"

/* C++ cannot spell the kernel's name for the type. */
#ifdef __cplusplus
#define HOST_CLASS device_class
#else
/* C sources keep the kernel's own spelling, and both names stand for the same layout. */
#define HOST_CLASS class
#endif

struct HOST_CLASS {
	const char *name;
	const struct attribute_group **dev_groups;
};

/* `kobj` must stay the first member, because kobj_to_dev() is a plain cast. */
struct device {
	struct kobject kobj;
	void *driver_data;
};

/* A handler is null where the attribute cannot be read or cannot be written, as the macros below
   arrange. */
struct device_attribute {
	struct attribute attr;
	ssize_t (*show)(struct device *dev, struct device_attribute *attr,
			char *buf);
	ssize_t (*store)(struct device *dev, struct device_attribute *attr,
			 const char *buf, size_t count);
};

/* DEVICE_ATTR_RW(speed) defines dev_attr_speed with the name "speed", mode 0644 and the handlers
   speed_show and speed_store, which must be declared before it. */
#define HOST_DEVICE_ATTR(name, mode, show, store)                    \
	struct device_attribute dev_attr_##name = { { #name, mode }, \
						    show,            \
						    store }
#define DEVICE_ATTR_RO(name) HOST_DEVICE_ATTR(name, 0444, name##_show, NULL)
#define DEVICE_ATTR_WO(name) HOST_DEVICE_ATTR(name, 0200, NULL, name##_store)
#define DEVICE_ATTR_RW(name) \
	HOST_DEVICE_ATTR(name, 0644, name##_show, name##_store)

/* The two that create return an ERR_PTR() when they fail. */
struct HOST_CLASS *class_create(void *owner, const char *name);
void class_destroy(struct HOST_CLASS *cls);
/* The name is built from `format` as by printf, and __printf lets the compiler check the
   arguments. */
struct device *device_create(struct HOST_CLASS *cls, struct device *parent,
			     dev_t number, void *driver_data,
			     const char *format, ...) __printf(5, 6);
void device_unregister(struct device *dev);

#define kobj_to_dev(object)  ((struct device *)(object))
#define dev_get_drvdata(dev) ((dev)->driver_data)

#define dev_err(dev, ...) \
	host_log(HOST_LOG_ERROR, (dev)->kobj.name, __VA_ARGS__)
#define dev_info(dev, ...) \
	host_log(HOST_LOG_INFO, (dev)->kobj.name, __VA_ARGS__)
