#include "drivers/tests/models/lan_card.h"

#include <algorithm>
#include <utility>

#include "drivers/host/clock.h"
#include "drivers/host/fault.h"

namespace models {
namespace {

using host::require;
using namespace std::chrono_literals;

constexpr unsigned kDataPort = 0x12;

/// The shift register of the receiver's CRC circuit, after the destination address has gone by.
int hash_of(std::span<const std::uint8_t> address) {
  std::uint32_t shift_register = 0xffffffff;
  for (const std::uint8_t byte : address) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool feedback = (shift_register >> 31) != ((byte >> bit) & 1U);
      shift_register = (shift_register << 1) ^ (feedback ? 0x04c11db7 : 0);
    }
  }
  return static_cast<int>(shift_register >> 26);
}

void set_byte(std::uint16_t& word, int index, std::uint8_t value) {
  word = index == 0 ? (word & 0xff00) | value : (word & 0x00ff) | value << 8;
}

}  // namespace

bool LanCard::accepts(const Frame& frame) const {
  const auto destination = std::span(frame).first(6);
  if (std::ranges::count(destination, 0xff) == 6) return regs.receive_config & 0x04;
  if (destination[0] & 1) {
    const int hash = hash_of(destination);
    return (regs.receive_config & 0x08) && (regs.filter[hash >> 3] >> (hash & 7) & 1);
  }
  return (regs.receive_config & 0x10) || std::ranges::equal(destination, regs.station);
}

int LanCard::pages_unread() const {
  const int ring = regs.ring_stop - regs.ring_start;
  return ((regs.current - regs.boundary - 1) % ring + ring) % ring;
}

void LanCard::store(std::span<const std::uint8_t> bytes, std::size_t address) {
  const std::size_t first = std::min(bytes.size(), regs.ring_stop * 256UL - address);
  std::ranges::copy(bytes.first(first), memory_.data() + address);
  std::ranges::copy(bytes.subspan(first), memory_.data() + regs.ring_start * 256L);
}

LanCard::Fate LanCard::receive(const Frame& frame, const Forgery& forgery) {
  const bool on_the_wire = regs.started && regs.transmit_config == 0;
  if (!on_the_wire || (regs.receive_config & 0x20)) return Fate::kNotListening;
  if (!accepts(frame)) return Fate::kFiltered;

  // The check sequence takes room after the frame, though the header does not count it.
  const int ring = regs.ring_stop - regs.ring_start;
  const int pages = static_cast<int>(4 + frame.size() + 4 + 255) / 256;
  if (overflowed_ || pages_unread() + pages >= ring) {
    overflowed_ = true;
    regs.causes |= kOverrun;
    count(kMissed);
    return Fate::kMissed;
  }

  const std::uint8_t next = regs.ring_start + (regs.current - regs.ring_start + pages) % ring;
  const std::uint8_t status = forgery.status.value_or(frame[0] & 1 ? 0x21 : 0x01);
  const std::uint16_t size = forgery.count.value_or(frame.size() + 4);
  store(std::array<std::uint8_t, 4>{status, forgery.next.value_or(next),
                                    static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(size >> 8)},
        regs.current * 256UL);
  store(frame, regs.current * 256UL + 4);
  regs.current = next;
  regs.causes |= (status & 0x0f) == 0x01 ? kReceived : kReceiveError;
  return Fate::kStored;
}

void LanCard::count(Tally tally) {
  if (regs.tallies[tally] < 0xff) ++regs.tallies[tally];
  if (regs.tallies[tally] >= 0x80) regs.causes |= kTallyHigh;
}

// The frame is taken from memory only now, so a driver that reuses a slot too early is found out.
void LanCard::finish_transmission(std::uint8_t status, std::uint8_t cause) {
  require(regs.transmitting, "the card has no transmission to finish");
  const auto slot = memory_.begin() + regs.send_page * 256L;
  if (status & 0x01) sent_.emplace_back(slot, slot + regs.send_count);
  regs.transmitting = false;
  regs.send_status = status;
  regs.causes |= cause;
}

std::vector<LanCard::Frame> LanCard::take_sent() { return std::exchange(sent_, {}); }

void LanCard::stop() {
  if (regs.transmitting && finishes_when_stopped) finish_transmission();
  if (std::exchange(overflowed_, false)) restart_after_ = host::now() + 10ms;
  regs.started = regs.transmitting = false;
}

void LanCard::start() {
  if (!regs.started && (regs.causes & kOverrun)) {
    require(host::now() >= restart_after_, "the card was restarted too soon after an overrun");
    require(regs.transmit_config == 0x02, "the card was restarted on the wire with a full ring");
  }
  regs.started = true;
}

void LanCard::command(std::uint8_t value) {
  require((value & 0xb8) == 0x20, "the card was given an unknown command");
  regs.page = value >> 6;
  if (value & 0x01) stop();
  if (value & 0x02) start();
  if (value & 0x04) {
    require(regs.started && regs.transmit_config == 0, "the card was told to send off the wire");
    regs.transmitting = true;
  }
}

std::uint8_t LanCard::read_register(unsigned offset) {
  if (offset == 0x00) {
    return regs.page << 6 | 0x20 | (regs.transmitting ? 0x04 : 0) | (regs.started ? 0x02 : 0x01);
  }
  if (regs.page == 1) {
    if (offset <= 0x06) return regs.station[offset - 1];
    if (offset == 0x07) return regs.current;
  } else {
    if (offset == 0x03) return regs.boundary;
    if (offset == 0x04) return regs.send_status;
    if (offset == 0x07) return regs.causes;
    if (offset >= 0x0d && offset <= 0x0f) return std::exchange(regs.tallies[offset - 0x0d], 0);
  }
  host::fault("the card has no such register to read");
}

void LanCard::write_page0(unsigned offset, std::uint8_t value) {
  const bool describes_transmission = offset >= 0x04 && offset <= 0x06;
  require(!describes_transmission || !regs.transmitting, "a running transmission was changed");
  // clang-format off
  switch (offset) {
    case 0x01: regs.ring_start = value; break;
    case 0x02: regs.ring_stop = value; break;
    case 0x03: regs.boundary = value; break;
    case 0x04: regs.send_page = value; break;
    case 0x05: case 0x06: set_byte(regs.send_count, offset - 0x05, value); break;
    case 0x07: regs.causes &= ~value; break;
    case 0x0a: case 0x0b: set_byte(regs.remote_count, offset - 0x0a, value); break;
    case 0x0c: regs.receive_config = value; break;
    case 0x0d: regs.transmit_config = value; break;
    case 0x0e: regs.data_config = value; break;
    case 0x0f: regs.mask = value; break;
    default: host::fault("the card has no such register to write");
  }
  // clang-format on
}

void LanCard::write_page1(unsigned offset, std::uint8_t value) {
  if (offset <= 0x06) {
    regs.station[offset - 1] = value;
  } else if (offset == 0x07) {
    regs.current = value;
  } else {
    require(!regs.started || !(regs.receive_config & 0x08), "the filter was changed while in use");
    regs.filter[offset - 0x08] = value;
  }
}

void LanCard::write_board(unsigned offset, std::uint8_t value) {
  if (offset <= 0x11) return set_byte(latch_, offset - 0x10, value);
  regs = {.tallies = regs.tallies, .transceiver = value, .resets = regs.resets + 1};
  overflowed_ = false;
}

std::span<std::uint8_t> LanCard::advance_latch(std::size_t count) {
  require(latch_ >= 0x4000 && latch_ + count <= memory_.size(), "the card has no memory there");
  return std::span(memory_).subspan(std::exchange(latch_, latch_ + count), count);
}

void LanCard::read(unsigned offset, std::span<std::uint8_t> bytes) {
  if (offset == kDataPort) {
    std::ranges::copy(advance_latch(bytes.size()), bytes.begin());
    return;
  }
  for (std::uint8_t& byte : bytes) byte = read_register(offset);
}

void LanCard::write(unsigned offset, std::span<const std::uint8_t> bytes) {
  if (offset == kDataPort) {
    std::ranges::copy(bytes, advance_latch(bytes.size()).begin());
    return;
  }
  for (const std::uint8_t byte : bytes) {
    if (offset == 0x00) {
      command(byte);
    } else if (offset >= 0x10) {
      write_board(offset, byte);
    } else if (regs.page == 0) {
      write_page0(offset, byte);
    } else {
      write_page1(offset, byte);
    }
  }
}

}  // namespace models
