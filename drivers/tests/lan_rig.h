/*
 * Gives the lanbase tests a modelled card with the core and board driver loaded and the device
 * open. A test feeds the card through LanRig, whose helpers deliver the pending interrupts, and
 * then looks at the card's registers, the log, the counters or the frames passed up. take_log()
 * and take_frames() hand over what has gathered and empty it, so a call shows what happened since
 * the last.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>

#include "drivers/host/clock.h"
#include "drivers/host/log.h"
#include "drivers/host/module.h"
#include "drivers/host/net/stack.h"
#include "drivers/tests/models/lan_card.h"

extern "C" {
#include "drivers/tests/boards/lanboard.h"
}

namespace net = host::net;
using host::Log;
using host::take_log;
using models::LanCard;
using net::Counters;
using net::Frame;
using Frames = std::vector<Frame>;

constexpr net::Address kStation = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr net::Address kBroadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr int kAllMessages = 31;

inline bool operator==(const lanboard_transmitter& a, const lanboard_transmitter& b) {
  return a.tx1 == b.tx1 && a.tx2 == b.tx2 && a.lasttx == b.lasttx;
}

inline std::ostream& operator<<(std::ostream& stream, const lanboard_transmitter& state) {
  return stream << "tx1=" << state.tx1 << " tx2=" << state.tx2 << " lasttx=" << state.lasttx;
}

/// A frame whose bytes count up from `first`.
inline Frame make_frame(std::size_t length, std::uint8_t first = 1, net::Address to = kStation) {
  Frame frame(length);
  std::iota(frame.begin(), frame.end(), first);
  // Overwrites the first six bytes, so length must be at least 6. With first = 1, bytes 12 and 13,
  // the protocol field, hold 13 and 14.
  std::ranges::copy(to, frame.begin());
  return frame;
}

inline Frames take_frames() {
  Frames frames;
  for (net::Received& each : net::take_received()) frames.push_back(std::move(each.frame));
  return frames;
}

/// A card, the core and the board driver, with the device up.
template <typename Card = LanCard>
struct LanRig {
  explicit LanRig(int msg_enable = 0, const host::Module::Parameters& board_parameters = {})
      : core("lanbase", {{"msg_enable", msg_enable}}), board("lanboard", board_parameters) {
    EXPECT_EQ(net::open(dev), 0);
    take_log();
    take_frames();
  }

  LanCard::Fate receive(const Frame& frame, const LanCard::Forgery& forgery = {}) {
    // Calling card.receive() directly leaves the interrupt pending, which lets a test queue
    // several frames for one interrupt.
    const LanCard::Fate fate = card.receive(frame, forgery);
    host::deliver_interrupts();
    return fate;
  }

  void finish_transmission(std::uint8_t status = 1, std::uint8_t cause = LanCard::kTransmitted) {
    card.finish_transmission(status, cause);
    host::deliver_interrupts();
  }

  void wait(int ticks) {
    host::advance_clock(std::chrono::milliseconds(ticks * 1000 / HZ));
    net::run_watchdog(dev);
  }

  lanboard_transmitter transmitter() const {
    lanboard_transmitter state;
    board.function<decltype(lanboard_read_transmitter)>("lanboard_read_transmitter")(&state);
    return state;
  }

  void mark_last_tx(int lasttx) const {
    board.function<decltype(lanboard_mark_last_tx)>("lanboard_mark_last_tx")(lasttx);
  }

  // The order of these members matters. The card must be in its slot before the drivers load, the
  // board needs the core's symbols, and eth0 exists once the board has loaded; destruction runs
  // the other way.
  Card card;
  host::Slot slot{card, LanCard::kWiring};
  host::Module core;
  host::Module board;
  net_device& dev = *net::devices().at("eth0");
};

/// The log, without the line that begins every interrupt.
inline Log take_log_but_interrupts() {
  Log log = take_log();
  std::erase_if(log, [](const std::string& line) { return line.contains("interrupt(isr="); });
  return log;
}
