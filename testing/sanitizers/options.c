// Linked into every sanitized program. A service that the bus starts gets no environment, so the
// sandbox leaves the sanitizers' options in a file.

#define OPTIONS "print_stacktrace=1:include_if_exists=/run/sandbox/sanitizer-options"

const char* __asan_default_options(void) { return OPTIONS; }
const char* __ubsan_default_options(void) { return OPTIONS; }
const char* __tsan_default_options(void) { return OPTIONS; }

// gRPC is not instrumented, so its own locks are invisible and all it does looks like a race. No
// handler of veskd ever runs under a frame of gRPC, so this hides nothing of the daemon's locking.
const char* __tsan_default_suppressions(void) {
  return "called_from_lib:libgpr.so\n"
         "called_from_lib:libgrpc_unsecure.so\n"
         "called_from_lib:libgrpc++_unsecure.so\n"
         "race:libgrpc\n"
         "race:libabsl\n"
         "race:/usr/include/grpcpp/\n";
}

// Fontconfig hides its pointers from the leak check, and GLib drops on purpose a table that it
// makes while it is being loaded.
const char* __lsan_default_suppressions(void) { return "leak:libfontconfig.so\nleak:ld-linux\n"; }
const char* __lsan_default_options(void) { return "print_suppressions=0"; }
