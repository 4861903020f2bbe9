// Linked into every sanitized program. A service that the bus starts gets no environment, so the
// sandbox leaves the sanitizers' options in a file.

#define OPTIONS "print_stacktrace=1:include_if_exists=/run/sandbox/sanitizer-options"

const char* __asan_default_options(void) { return OPTIONS; }
const char* __ubsan_default_options(void) { return OPTIONS; }
const char* __tsan_default_options(void) { return OPTIONS; }
