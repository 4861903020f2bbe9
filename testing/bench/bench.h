#pragma once

#include <functional>
#include <string>

/// Our speed targets are ratios of two times taken in one run, so they hold on any machine.
namespace bench {

struct Options {
  int repetitions = 5;
  /// Runs before each repetition, off the clock.
  std::function<void()> prepare;
};

/// The wall-clock seconds of the fastest repetition of `work`.
double seconds(const std::string& name, const std::function<void()>& work,
               const Options& options = {});

/// Adds a row to the table of `./dev bench`. The target is met when `value` is at most `limit`.
void report(const std::string& figure, double value, double limit, const std::string& unit = "x");

}  // namespace bench
