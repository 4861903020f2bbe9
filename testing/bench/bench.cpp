/*
 * Times a piece of work with Google Benchmark and prints the results as text. Each call of seconds
 * registers one benchmark, runs it with Fastest as the reporter and empties the registry again, so
 * that the next call does not repeat it.
 */
#include "testing/bench/bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace bench {
namespace {

class Fastest : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With several repetitions the library also reports aggregates, such as the mean, which are
      // not times of a run.
      if (run.run_type == Run::RT_Iteration) {
        seconds_ = std::min(seconds_, run.real_accumulated_time);
      }
    }
  }

  double seconds() const { return seconds_; }

 private:
  // Infinity lets the first reported time replace it.
  double seconds_ = std::numeric_limits<double>::infinity();
};

}  // namespace

double seconds(const std::string& name, const std::function<void()>& work, const Options& options) {
  const auto repetition = [&](benchmark::State& state) {
    if (options.prepare) options.prepare();
    for (auto _ : state) work();
  };
  // With one iteration, work runs once per repetition, so prepare comes before every run of it.
  benchmark::RegisterBenchmark(name.c_str(), repetition)
      ->Iterations(1)
      ->Repetitions(options.repetitions);

  Fastest fastest;
  benchmark::RunSpecifiedBenchmarks(&fastest);
  benchmark::ClearRegisteredBenchmarks();
  std::printf("%s: %.3f ms\n", name.c_str(), fastest.seconds() * 1000);
  return fastest.seconds();
}

void report(const std::string& figure, double value, double limit, const std::string& unit) {
  std::printf("figure\t%s\t%.2f\t%g\t%s\n", figure.c_str(), value, limit, unit.c_str());
  std::fflush(stdout);
}

}  // namespace bench
