/* The error numbers that modules return, negated. */
#pragma once

#define EIO	      5
#define ENOMEM	      12
#define EBUSY	      16
#define EINVAL	      22
#define EADDRNOTAVAIL 99
