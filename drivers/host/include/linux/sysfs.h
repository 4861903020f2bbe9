/* Attributes: the files of a kernel object. */
#pragma once

#include "types.h"

struct file;

struct kobject {
	char name[32];
};

struct attribute {
	const char *name;
	umode_t mode;
};

struct bin_attribute {
	struct attribute attr;
	size_t size;
	ssize_t (*read)(struct file *file, struct kobject *kobj,
			struct bin_attribute *attr, char *buf, loff_t offset,
			size_t count);
	ssize_t (*write)(struct file *file, struct kobject *kobj,
			 struct bin_attribute *attr, char *buf, loff_t offset,
			 size_t count);
};

/* Each list ends with NULL. */
struct attribute_group {
	struct attribute **attrs;
	struct bin_attribute **bin_attrs;
};

/* Formats into the page that a show function was given. */
int sysfs_emit(char *page, const char *format, ...) __printf(2, 3);
