/* A module is a shared object. The loader looks its host_* symbols up. */
#pragma once

#include "kernel.h"

#define __init
#define __exit
#define THIS_MODULE NULL

#define module_init(function)	       int (*const host_init)(void) = function
#define module_exit(function)	       void (*const host_exit)(void) = function
#define module_param(name, type, mode) type *const host_param_##name = &name

/* The build finds these lines, and hides all else from other modules. */
#define EXPORT_SYMBOL(symbol) extern typeof(symbol) symbol

#define HOST_INFO(key, text)	     const char host_info_##key[] = text
#define MODULE_ALIAS(text)	     HOST_INFO(alias, text)
#define MODULE_DESCRIPTION(text)     HOST_INFO(description, text)
#define MODULE_LICENSE(text)	     HOST_INFO(license, text)
#define MODULE_PARM_DESC(name, text) HOST_INFO(param_##name, text)
