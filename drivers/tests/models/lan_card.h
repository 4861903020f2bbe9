#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/host/hardware.h"

namespace models {

/// A card with a lanbase-family controller, 16 KiB of buffer memory at page 0x40, and the ports
/// that boards/lanboard.c expects. It shares no constant with the driver, and faults on a use that
/// would damage a frame.
class LanCard : public host::Device {
 public:
  using Frame = std::vector<std::uint8_t>;

  static constexpr host::Wiring kWiring = {.first_port = 0x300, .ports = 0x14, .irq = 5};

  /// Bits of the interrupt status.
  enum Cause : std::uint8_t {
    kReceived = 0x01,
    kTransmitted = 0x02,
    kReceiveError = 0x04,
    kTransmitError = 0x08,
    kOverrun = 0x10,
    kTallyHigh = 0x20,
    kDmaComplete = 0x40,
  };

  enum Tally { kAlignment, kCrc, kMissed };

  /// As after power-on, nothing is what a driver would want.
  struct Registers {
    bool started = false, transmitting = false;
    int page = 1;
    std::uint8_t ring_start = 0xee, ring_stop = 0xee, boundary = 0xee, current = 0xee;
    std::uint8_t send_page = 0xee, send_status = 0;
    std::uint16_t send_count = 0, remote_count = 0xeeee;
    std::uint8_t causes = 0xee, mask = 0xee;
    std::uint8_t receive_config = 0xee, transmit_config = 0xee, data_config = 0xee;
    std::array<std::uint8_t, 3> tallies{};
    std::array<std::uint8_t, 6> station{};
    std::array<std::uint8_t, 8> filter{0xee};
    int transceiver = 0, resets = 0;
  };

  /// What to write into a frame's ring header in place of the truth.
  struct Forgery {
    std::optional<std::uint8_t> status, next;
    std::optional<std::uint16_t> count;
  };

  enum class Fate { kStored, kMissed, kFiltered, kNotListening };

  /// A frame arrives from the wire.
  Fate receive(const Frame& frame, const Forgery& forgery = {});
  void count(Tally tally);
  bool ring_empty() const { return pages_unread() == 0; }

  /// Ends the running transmission. The frame reaches the wire if `status` says so.
  void finish_transmission(std::uint8_t status = 0x01, std::uint8_t cause = kTransmitted);
  std::vector<Frame> take_sent();

  void read(unsigned offset, std::span<std::uint8_t> bytes) override;
  void write(unsigned offset, std::span<const std::uint8_t> bytes) override;
  bool interrupting() const override { return regs.causes & regs.mask & 0x3f; }

  Registers regs;
  /// Whether a stop lets the running transmission finish, or cancels it.
  bool finishes_when_stopped = false;

 private:
  std::uint8_t read_register(unsigned offset);
  void write_page0(unsigned offset, std::uint8_t value);
  void write_page1(unsigned offset, std::uint8_t value);
  void write_board(unsigned offset, std::uint8_t value);
  void command(std::uint8_t value);
  void stop();
  void start();
  std::span<std::uint8_t> advance_latch(std::size_t count);

  bool accepts(const Frame& frame) const;
  int pages_unread() const;
  void store(std::span<const std::uint8_t> bytes, std::size_t address);

  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(0x8000, 0xa5);
  std::uint16_t latch_ = 0;
  bool overflowed_ = false;  ///< Nothing is stored until the card is stopped.
  std::chrono::microseconds restart_after_{};
  std::vector<Frame> sent_;
};

}  // namespace models
