#include "testing/bench/bench.h"
#include "vesk/log/log.h"
#include "vesk/log/request.h"

// A scan logs several debug lines for each dataset, and almost nobody ever sees them.
int main() {
  using namespace vesk;
  const std::string dataset = "rpool/ROOT/os_a1b2c3/var/lib@autovesk_d4e5f6";
  const auto seconds_at = [&](const std::string& level) {
    const Context ctx = log::ContextWithLogger({}, "bench", level, [](auto) { return Result<>(); });
    return bench::seconds("debug lines at level " + level, [&] {
      for (int i = 0; i < 50'000; ++i) log::Debugf(ctx, "dataset %d is %q", i, dataset);
    });
  };
  bench::report("hidden log line / shown one", seconds_at("warning") / seconds_at("debug"), 0.1);
}
