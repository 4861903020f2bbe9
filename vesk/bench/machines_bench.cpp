#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/bench/bench.h"
#include "vesk/base/error.h"
#include "vesk/tests/machines/installation.h"

// The allocator would keep the small model's memory between repetitions and give the large one's
// back, and the ratios would then measure what the kernel charges for a fresh page.
extern "C" {
const char* malloc_conf = "dirty_decay_ms:-1,oversize_threshold:0";
}

namespace vesk::machines {
namespace {

constexpr const char* kRoot = "rpool/ROOT/os_a";

/// A running system of 20 datasets, four of them homes, with `states` hourly states.
void populate(Installation& computer, int states) {
  std::vector<std::string> trees = {kRoot, "bpool/BOOT/os_a"};
  for (int i = 0; i < 12; ++i) computer.sim.create(kRoot + ("/var/lib" + std::to_string(i)));
  computer.configure("history: {keeplast: 0}");
  computer.boot(kRoot);
  for (const char* user : {"alice", "bob", "carol", "dave"})
    trees.push_back(computer.addUser(user));
  computer.sim.seed_states(trees, states);
  must(computer.machines->Refresh({}));
}

/// The daemon sleeps between requests, so each finds the processor's caches cold. Run back to back,
/// the small model would stay in them and the large one would not.
double coldSeconds(const std::string& name, const std::function<void()>& work) {
  static std::vector<char> ballast(std::size_t{128} << 20);
  const auto evict = [] {
    for (char& byte : ballast) ++byte;
  };
  return bench::seconds(name, work, {.repetitions = 7, .prepare = evict});
}

struct Costs {
  double scan;
  double rebuild;
  double dump;
  double report;
  double save_requests;
};

Costs measure(int states) {
  Installation computer;
  populate(computer, states);
  Machines& machines = *computer.machines;
  const std::string size = "/" + std::to_string(states) + " states";

  Costs costs{};
  auto z = must(zfs::Zfs::New({}));
  Model model;
  costs.scan = coldSeconds("scan" + size, [&] { must(z.Refresh({})); });
  costs.rebuild = coldSeconds("rebuild" + size, [&] { model = buildModel({}, z.Datasets(), ""); });
  costs.dump = coldSeconds("dump" + size, [&] { machines.MarshalJSON(); });
  costs.report = coldSeconds("report" + size, [&] { machines.model().current->Info(true); });

  computer.sim.reset_requests();
  must(machines.CreateSystemSnapshot({}, ""));
  costs.save_requests = static_cast<double>(computer.sim.requests());
  return costs;
}

double collect(int states) {
  std::optional<Installation> computer;
  const auto prepare = [&] {
    populate(computer.emplace(), states);
    computer->wait(2 * kDay);
  };
  const double seconds = bench::seconds("collect/" + std::to_string(states) + " states",
                                        [&] { must(computer->machines->GC({}, false)); },
                                        {.repetitions = 3, .prepare = prepare});
  if (std::ranges::any_of(computer->sim.list(), [](auto& name) { return name.contains('@'); })) {
    Fatal("the collection left snapshots");
  }
  return seconds;
}

}  // namespace
}  // namespace vesk::machines

int main() {
  using vesk::machines::collect;
  using vesk::machines::measure;
  const auto none = measure(0);
  const auto small = measure(250);
  const auto large = measure(2500);

  bench::report("rebuild, 50,000 datasets against 5,000", large.rebuild / small.rebuild, 15);
  bench::report("rebuild against scan, 5,000 datasets", small.rebuild / small.scan, 1);
  bench::report("rebuild against scan, 50,000 datasets", large.rebuild / large.scan, 1);
  bench::report("dump, 50,000 datasets against 5,000", large.dump / small.dump, 15);
  bench::report("full report, 50,000 datasets against 5,000", large.report / small.report, 15);
  bench::report("requests of a save, 2,500 states against none",
                large.save_requests / none.save_requests, 1);
  bench::report("collecting 2,000 states against 200", collect(2000) / collect(200), 15);
}
