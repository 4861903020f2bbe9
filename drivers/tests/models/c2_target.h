#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "drivers/host/hardware.h"
#include "drivers/tests/models/c2_flash.h"

namespace models {

/// A microcontroller on the two C2 lines, behind the four ports that boards/c2board.c expects. It
/// decodes frames one clock edge at a time, shares no constant with the driver, and faults on bad
/// timing and on a fight for the data line.
class C2Target : public host::Device {
 public:
  static constexpr unsigned kPorts = 4;

  void read(unsigned offset, std::span<std::uint8_t> bytes) override;
  void write(unsigned offset, std::span<const std::uint8_t> bytes) override;

  C2Flash flash;
  std::uint8_t device_id = 0x8b, revision_id = 0x31;

  int wait_strobes = 0;  ///< How long it holds a data frame up.
  /// After this many more frames it is silent until reset, and the data line stays low.
  std::optional<int> frames_to_live;

  bool connected = true;  ///< As a board may be at power-on.
  int resets = 0;

 private:
  enum class Field { kIdle, kInstruction, kLength, kByteIn, kWait, kByteOut, kStop };
  enum Instruction { kDataRead, kDataWrite, kAddressRead, kAddressWrite };

  bool silent() const { return frames_to_live == 0; }
  void set_clock(bool high);
  void reset();
  void strobe();
  void enter(Field field);
  bool shift_in(int width);
  void drive(bool high);
  void decode_instruction();
  void take_byte();
  void send_byte(std::uint8_t byte);
  std::uint8_t read_register();

  bool clock_ = false, host_drives_ = true, host_level_ = false, level_ = false;
  std::chrono::microseconds last_edge_{-1};

  Field field_ = Field::kIdle;
  int strobes_ = 0;  ///< Within the field.
  std::uint8_t shift_ = 0, instruction_ = 0, address_ = 0;
};

}  // namespace models
