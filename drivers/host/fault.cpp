/*
 * Reports a fault on stderr and aborts, for C++ callers and, through host_bug(), for C.
 */
#include "drivers/host/fault.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void host::fault(std::string_view what) {
  std::fprintf(stderr, "kernel fault: %s\n", std::string(what).c_str());
  std::abort();
}

extern "C" void host_bug(const char* condition) { host::fault(std::string("BUG: ") + condition); }
