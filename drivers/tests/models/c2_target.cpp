#include "drivers/tests/models/c2_target.h"

#include <algorithm>
#include <utility>

#include "drivers/host/clock.h"
#include "drivers/host/context.h"
#include "drivers/host/fault.h"

namespace models {

using host::require;
using namespace std::chrono_literals;

void C2Target::read(unsigned offset, std::span<std::uint8_t> bytes) {
  require(offset == 2 && !host_drives_, "C2D was sampled while the host drove it");
  // Any value but zero is high.
  std::ranges::fill(bytes, level_ && !silent() ? 0x40 : 0);
}

void C2Target::write(unsigned offset, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t value : bytes) {
    require(value <= 1, "a line was set to neither 0 nor 1");
    if (offset == 0) {
      require(value == 0 || clock_, "the lines were connected with the clock low");
      connected = value;
    }
    if (offset == 1) host_drives_ = value == 0;
    if (offset == 2) host_level_ = value;
    if (offset == 3) set_clock(value);
  }
}

void C2Target::set_clock(bool high) {
  if (high == std::exchange(clock_, high)) return;
  require(connected || high, "the clock ran with the lines disconnected");
  if (!connected) return;

  const auto phase = host::now() - std::exchange(last_edge_, host::now());
  require(host::context().interrupts_off, "an interrupt could stretch the clock's low phase");
  require(phase >= 1us, "a clock phase was too short");
  if (!high) return;

  if (phase >= 25us) return reset();
  require(phase == 1us, "the clock was low too long for a strobe, and too short for a reset");
  if (!silent()) strobe();
}

void C2Target::reset() {
  ++resets;
  frames_to_live.reset();
  flash.reset();
  enter(Field::kIdle);
}

void C2Target::enter(Field field) {
  field_ = field;
  strobes_ = 0;
  shift_ = 0;
}

/// Returns true when the field is complete.
bool C2Target::shift_in(int width) {
  require(host_drives_, "the target sampled C2D while nobody drove it");
  shift_ |= host_level_ << strobes_;
  return ++strobes_ == width;
}

void C2Target::drive(bool high) {
  require(!host_drives_, "host and target drove C2D at once");
  level_ = high;
}

void C2Target::strobe() {
  switch (field_) {
    case Field::kIdle:
      require(!host_drives_, "C2D was not released between frames");
      return enter(Field::kInstruction);
    case Field::kInstruction:
      if (shift_in(2)) decode_instruction();
      return;
    case Field::kLength:
      if (!shift_in(2)) return;
      require(shift_ == 0, "a data frame was longer than one byte");
      return enter(instruction_ == kDataWrite ? Field::kByteIn : Field::kWait);
    case Field::kByteIn:
      if (shift_in(8)) take_byte();
      return;
    case Field::kWait:
      drive(++strobes_ > wait_strobes);
      if (!level_) return;
      return instruction_ == kDataRead ? send_byte(read_register()) : enter(Field::kStop);
    case Field::kByteOut:
      drive(shift_ >> strobes_ & 1);
      if (++strobes_ == 8) enter(Field::kStop);
      return;
    case Field::kStop:
      drive(false);
      if (frames_to_live) --*frames_to_live;
      return enter(Field::kIdle);
  }
}

void C2Target::decode_instruction() {
  instruction_ = shift_;
  if (instruction_ == kAddressRead) return send_byte(flash.poll());
  enter(instruction_ == kAddressWrite ? Field::kByteIn : Field::kLength);
}

void C2Target::take_byte() {
  if (instruction_ == kAddressWrite) {
    address_ = shift_;
    return enter(Field::kStop);
  }
  require(address_ == 0x02 || address_ == 0xb4, "the target has no such register to write");
  address_ == 0x02 ? flash.write_control(shift_) : flash.write_data(shift_);
  enter(Field::kWait);
}

void C2Target::send_byte(std::uint8_t byte) {
  enter(Field::kByteOut);
  shift_ = byte;
}

std::uint8_t C2Target::read_register() {
  if (address_ == 0x00) return device_id;
  if (address_ == 0x01) return revision_id;
  require(address_ == 0xb4, "the target has no such register to read");
  return flash.read_data();
}

}  // namespace models
