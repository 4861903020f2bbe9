/* The log. Debug lines are always on. */
#pragma once

#include "types.h"

enum host_log_level {
	HOST_LOG_ERROR = 3,
	HOST_LOG_WARNING,
	HOST_LOG_NOTICE,
	HOST_LOG_INFO,
	HOST_LOG_DEBUG,
};

/* @source is the name of a device, or empty. */
void host_log(enum host_log_level level, const char *source, const char *format,
	      ...) __printf(3, 4);

#define pr_err(...)  host_log(HOST_LOG_ERROR, "", __VA_ARGS__)
#define pr_info(...) host_log(HOST_LOG_INFO, "", __VA_ARGS__)

#define pr_info_once(...)                     \
	do {                                  \
		static bool printed_;         \
		if (!printed_)                \
			pr_info(__VA_ARGS__); \
		printed_ = true;              \
	} while (0)
