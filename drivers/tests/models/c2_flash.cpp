#include "drivers/tests/models/c2_flash.h"

#include <algorithm>

#include "drivers/host/clock.h"
#include "drivers/host/fault.h"

namespace models {

using host::require;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

void C2Flash::reset() {
  key_.clear();
  enabled_from_.reset();
  input_.clear();
  output_.clear();
  busy_ = ready_ = false;
}

void C2Flash::write_control(std::uint8_t byte) {
  key_.push_back(byte);
  if (key_.size() < 2) return;
  require(key_ == Bytes{0x02, 0x01}, "the flash was given the wrong key");
  key_.clear();
  enabled_from_ = host::now() + 25ms;
}

std::uint8_t C2Flash::poll() {
  ++polls_;
  if (busy_ && polls_ > busy_polls) {
    busy_ = false;
    polls_ = 0;
  }
  ready_ = !busy_ && !output_.empty() && polls_ > unready_polls;
  return (busy_ ? 0x02 : 0) | (ready_ ? 0x01 : 0);
}

std::uint8_t C2Flash::read_data() {
  require(ready_, "the flash was read before it had a byte ready");
  const std::uint8_t byte = output_.front();
  output_.pop_front();
  ready_ = false;
  polls_ = 0;
  return byte;
}

void C2Flash::write_data(std::uint8_t byte) {
  require(enabled_from_ && host::now() >= *enabled_from_, "flash programming is not enabled");
  require(!busy_, "the flash was written while it was busy");
  require(output_.empty() || (ready_ && output_.size() == 1), "the flash had more to say");
  output_.clear();
  busy_ = true;
  ready_ = false;
  polls_ = 0;
  input_.push_back(byte);
  run_command();
}

bool C2Flash::give_verdict() {
  const bool accepted = !acceptances || (*acceptances)-- > 0;
  output_.push_back(accepted ? 0x0d : 0x0c);
  if (!accepted) input_.clear();
  return accepted;
}

void C2Flash::finish_command() {
  input_.clear();
  output_.push_back(0x0d);
}

// Every command is its own byte, then three more, then whatever it writes.
void C2Flash::run_command() {
  if (input_.size() == 1) give_verdict();
  if (input_.size() < 4) return;

  if (input_[0] == 0x03) {
    require(input_ == Bytes{0x03, 0xde, 0xad, 0xa5}, "the erase was not armed");
    std::ranges::fill(memory, 0xff);
    return finish_command();
  }

  require(input_[0] == 0x06 || input_[0] == 0x07, "the flash has no such command");
  const std::uint16_t address = input_[1] << 8 | input_[2];
  const std::size_t length = input_[3];
  require(length >= 1 && length <= 128, "the flash cannot move a block of that length");
  const auto cell = [&](std::size_t i) -> std::uint8_t& { return memory[(address + i) & 0xffff]; };

  if (input_.size() > 4) {
    cell(input_.size() - 5) &= input_.back();
    if (input_.size() == 4 + length) finish_command();
  } else if (give_verdict() && input_[0] == 0x06) {
    for (std::size_t i = 0; i < length; ++i) output_.push_back(cell(i));
    input_.clear();
  }
}

}  // namespace models
