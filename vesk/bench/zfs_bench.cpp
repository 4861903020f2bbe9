/*
 * Measures the scan, the memory and the transactions of Zfs on a simulated pool, once with 5,000
 * datasets and once with 50,000. For each size, measure seeds a simulator and runs the three
 * groups of measurements while it is alive. The scan is set against BareWalk and the memory
 * against the heap before the cache existed. The transactions yield a Cost each, and compare sets
 * those of the two sizes side by side to show what grows with the pool.
 */
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/bench/bench.h"
#include "testing/zfs-sim/simulator.h"
#include "vesk/base/format.h"
#include "vesk/bench/bare_walk.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

constexpr char kSystem[] = "rpool/ROOT/os_a";
constexpr int kDatasetsInState = 20;
constexpr int kStatesInRun = 20;

struct Cost {
  // Both members cover a whole run of kStatesInRun operations, not a single one.
  double seconds;
  double requests;
};

struct Costs {
  Cost snapshot, destroy, dependencies;
};

void seed(zfs_sim::Simulator& sim, int datasets) {
  sim.create(kSystem, {{"mountpoint", "/"},
                       {kBootfsProp, "yes"},
                       {kLastUsedProp, "1700000000"},
                       {kLastBootedKernelProp, "vmlinuz-6.1.0-18-amd64"}});
  // Counting starts at 1 because kSystem itself is the first of the 20 datasets.
  for (int i = 1; i < kDatasetsInState; ++i) sim.create(Sprintf("%s/part%d", kSystem, i));
  // The live datasets take the place of one state: 5,000 / 20 - 1 = 249 states are seeded, and 250
  // groups of 20 make 5,000.
  sim.seed_states({kSystem}, datasets / kDatasetsInState - 1);
  sim.mount(kSystem);
}

double heapBytes() {
  const auto heap = mallinfo2();
  // glibc counts large blocks that it maps directly in hblkhd and not in uordblks, so a big cache
  // needs both.
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

void measureScan(int datasets) {
  const auto bare = bench::seconds(Sprintf("bare walk of %d", datasets), BareWalk);
  auto zfs = Zfs::New({}).value();
  const auto scan =
      bench::seconds(Sprintf("scan of %d", datasets), [&] { zfs.Refresh({}).value(); });
  bench::report(Sprintf("zfs: scan / bare walk, %d datasets", datasets), scan / bare, 1.5);
}

void measureMemory(int datasets) {
  // The baseline must be read before the cache is built, since both reports below subtract it.
  const auto empty = heapBytes();
  auto zfs = Zfs::New({}).value();
  const auto cache = heapBytes() - empty;
  bench::report(Sprintf("zfs: cache a dataset, %d datasets", datasets), cache / datasets, 4096,
                "B");
  // Memory that a rescan failed to give back would add up over 20 rounds and push the ratio above
  // 1.
  for (int i = 0; i < 20; ++i) zfs.Refresh({}).value();
  // The allocator's own rounding moves the total by a fraction of a percent.
  bench::report(Sprintf("zfs: cache after 20 rescans / before, %d datasets", datasets),
                (heapBytes() - empty) / cache, 1.01);
}

Costs measureOperations(zfs_sim::Simulator& sim, int datasets) {
  auto zfs = Zfs::New({}).value();
  // Turns an operation on one snapshot name into a run over 20 of them, "@bench0" to "@bench19".
  // The result refers to the local `zfs`, so it must not leave this function.
  const auto for_each_state = [&](auto operation) {
    return [&zfs, operation] {
      for (int i = 0; i < kStatesInRun; ++i) operation(zfs, Sprintf("%s@bench%d", kSystem, i));
    };
  };
  // The state's datasets, read once: a save knows them from its model.
  std::vector<std::string> tree;
  for (const auto& dataset : zfs.Datasets()) {
    const std::string_view name = dataset->Name;
    // The slash keeps a sibling such as "rpool/ROOT/os_ab" out, while "rpool/ROOT/os_a/part1"
    // belongs to the tree.
    if (!dataset->IsSnapshot && (name == kSystem || name.starts_with(std::string(kSystem) + "/"))) {
      tree.push_back(dataset->Name);
    }
  }
  const auto save = for_each_state([&tree](Zfs& cache, const std::string& name) {
    // Save and destroy prepare for each other, and either may find its work already done. Skipping
    // what exists here, and what is missing there, lets them run in any state.
    if (cache.Find(name)) return;
    const std::string state(splitSnapshotName(name).snapshot);
    cache.NewTransaction({}).SnapshotTogether(state, {tree}).value();
  });
  const auto destroy = for_each_state([](Zfs& cache, const std::string& name) {
    if (cache.Find(name)) cache.NewNoTransaction({}).Destroy(name).value();
  });
  const auto dependencies = for_each_state([](Zfs& cache, const std::string& name) {
    // Find is dereferenced unchecked, so the snapshots must exist: save has to be the preparation
    // of this run.
    const auto found = cache.NewNoTransaction({}).Dependencies(*cache.Find(name));
    // The snapshots of the 19 child datasets depend on that of the root, which does not count
    // itself. The check also keeps a wrong, quick answer from passing as a good time.
    if (found.size() != kDatasetsInState - 1) Fatal("wrong dependencies");
  });

  const auto cost = [&](const char* name, const auto& work, const auto& prepare) {
    const auto prepare_and_count = [&] {
      prepare();
      // The reset comes last, so the count read after the timing leaves out the requests that the
      // preparation made.
      sim.reset_requests();
    };
    const auto seconds = bench::seconds(Sprintf("%s among %d", name, datasets), work,
                                        {.repetitions = 15, .prepare = prepare_and_count});
    return Cost{seconds, static_cast<double>(sim.requests())};
  };
  // Braced initializers run from left to right. Destroy leaves no bench states behind, and the
  // preparation of Dependencies saves them again.
  return {.snapshot = cost("Snapshot", save, destroy),
          .destroy = cost("Destroy", destroy, save),
          .dependencies = cost("Dependencies", dependencies, save)};
}

Costs measure(int datasets) {
  zfs_sim::Simulator sim;
  seed(sim, datasets);
  measureScan(datasets);
  // Scan and memory are measured before the operations, which add snapshots to the pool and remove
  // them.
  measureMemory(datasets);
  return measureOperations(sim, datasets);
}

void compare(const char* name, const Cost& small, const Cost& large) {
  bench::report(Sprintf("zfs: %s time, 50,000 / 5,000 datasets", name),
                large.seconds / small.seconds, 2);
  // Requests are compared by difference, not ratio: an operation that asks as much of a large pool
  // as of a small one gives 0.
  bench::report(Sprintf("zfs: %s requests, 50,000 - 5,000 datasets", name),
                large.requests - small.requests, 0, "");
}

}  // namespace
}  // namespace vesk::zfs

int main() {
  using namespace vesk::zfs;
  const auto small = measure(5'000);
  // The simulator of the first call is gone when that call returns, so the two pools never exist
  // together.
  const auto large = measure(50'000);
  compare("Snapshot", small.snapshot, large.snapshot);
  compare("Destroy", small.destroy, large.destroy);
  compare("Dependencies", small.dependencies, large.dependencies);
}
