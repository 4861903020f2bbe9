#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace models {

/// The flash programming interface of a C2 target: what lies behind its control and data
/// registers. It faults on a byte that comes too early or makes no sense.
class C2Flash {
 public:
  void reset();
  void write_control(std::uint8_t byte);
  void write_data(std::uint8_t byte);
  std::uint8_t read_data();

  /// What an address read shows. Each call is a moment in which a slow target gets on.
  std::uint8_t poll();

  /// Programming only clears bits; erasing sets them all.
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x10000, 0xff);

  int busy_polls = 0;     ///< Polls that show a written byte as not yet taken.
  int unready_polls = 0;  ///< Polls after that before a byte can be read.
  /// How many more verdicts are favourable; all of them, if unset.
  std::optional<int> acceptances;

 private:
  void run_command();
  bool give_verdict();
  void finish_command();

  std::vector<std::uint8_t> key_;
  std::optional<std::chrono::microseconds> enabled_from_;
  std::vector<std::uint8_t> input_;  ///< The command so far.
  std::deque<std::uint8_t> output_;
  bool busy_ = false, ready_ = false;
  int polls_ = 0;
};

}  // namespace models
