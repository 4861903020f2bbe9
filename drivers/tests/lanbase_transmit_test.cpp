#include "drivers/tests/lan_rig.h"

namespace {

TEST(LanbaseTransmit, PadsAShortFrameWithZerosAndStampsIt) {
  LanRig rig;
  net::transmit(rig.dev, make_frame(100));
  rig.finish_transmission();
  rig.card.take_sent();

  Frame frame = make_frame(42);
  EXPECT_EQ(net::transmit(rig.dev, frame, net::Timestamp::kWanted), NETDEV_TX_OK);
  rig.finish_transmission();
  frame.resize(60);
  EXPECT_EQ(rig.card.take_sent(), Frames{frame});
  EXPECT_EQ(net::statistics(rig.dev), (Counters{{"tx_packets", 2}, {"tx_bytes", 160}}));
  EXPECT_EQ(rig.dev.host.sent_frames_stamped, 1U);
}

TEST(LanbaseTransmit, HoldsTwoFramesAndRefusesAThird) {
  LanRig rig(kAllMessages);
  const Frames frames = {make_frame(1514, 1), make_frame(300, 2), make_frame(61, 3)};
  EXPECT_EQ(net::transmit(rig.dev, frames[0]), NETDEV_TX_OK);
  EXPECT_EQ(rig.card.regs.send_page, 0x40);
  EXPECT_FALSE(rig.dev.host.queue_stopped);
  EXPECT_EQ(net::transmit(rig.dev, frames[1]), NETDEV_TX_OK);
  EXPECT_TRUE(rig.dev.host.queue_stopped);
  EXPECT_EQ(net::transmit(rig.dev, frames[2]), NETDEV_TX_BUSY);
  EXPECT_EQ(take_log(), Log{"debug eth0: No Tx buffers free! tx1=-1 tx2=300 last=-1"});

  // The second frame starts at once, with the watchdog's whole period before it.
  rig.wait(40);
  rig.finish_transmission();
  EXPECT_EQ(rig.card.regs.send_page, 0x46);
  EXPECT_FALSE(rig.dev.host.queue_stopped);
  EXPECT_EQ(rig.dev.host.trans_start, jiffies);

  EXPECT_EQ(net::transmit(rig.dev, frames[2]), NETDEV_TX_OK);
  rig.finish_transmission();
  rig.finish_transmission();
  EXPECT_FALSE(rig.card.regs.transmitting);
  EXPECT_EQ(rig.card.take_sent(), frames);
  EXPECT_EQ(net::statistics(rig.dev),
            (Counters{{"tx_packets", 3}, {"tx_bytes", 1875}, {"tx_errors", 1}}));
  EXPECT_EQ(take_log_but_interrupts(), Log{});
}

TEST(LanbaseTransmit, MarksTheSlotLastStarted) {
  enum Event { kSend, kDone };
  const struct {
    Event event;
    lanboard_transmitter after;
  } steps[] = {
      {kSend, {-1, 0, -1}},   // slot 1 starts from idle
      {kDone, {0, 0, 20}},    // idle after slot 1
      {kSend, {-1, 0, -1}},   // slot 1 starts from idle
      {kSend, {-1, 60, -1}},  // slot 2 waits
      {kDone, {0, -1, 2}},    // slot 2 starts after slot 1
      {kDone, {0, 0, 10}},    // idle after slot 2
      {kSend, {-1, 0, -1}},   // slot 1 starts from idle
      {kSend, {-1, 60, -1}},  // slot 2 waits
      {kDone, {0, -1, 2}},    // slot 2 starts after slot 1
      {kSend, {60, -1, 2}},   // slot 1 waits
      {kDone, {-1, 0, 1}},    // slot 1 starts after slot 2
  };
  LanRig rig(kAllMessages);
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    SCOPED_TRACE(step);
    if (steps[step].event == kSend) {
      EXPECT_EQ(net::transmit(rig.dev, make_frame(60)), NETDEV_TX_OK);
    } else {
      rig.finish_transmission();
    }
    EXPECT_EQ(rig.transmitter(), steps[step].after);
  }
  EXPECT_EQ(rig.card.take_sent().size(), 5U);
  EXPECT_EQ(take_log_but_interrupts(), Log{});
}

TEST(LanbaseTransmit, SaysSoWhenTheSlotDoneIsNotTheOneMarked) {
  const struct {
    int sending, mark;
    Log log;
    lanboard_transmitter after;
  } cases[] = {
      {1, 20, {"error: lanboard: bogus last_tx_buffer 20, tx1=-1"}, {0, 0, 20}},
      {1, -2, {"error: lanboard: bogus last_tx_buffer -2, tx1=-1"}, {0, 0, 20}},
      {2, 1, {"error: lanboard: bogus last_tx_buffer 1, tx2=-1"}, {0, 0, 10}},
      {2, -2, {}, {0, 0, 10}},
  };
  for (const auto& [sending, mark, log, after] : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << sending << ", mark " << mark);
    LanRig rig;
    for (int frame = 0; frame < sending; ++frame) net::transmit(rig.dev, make_frame(60));
    for (int frame = 1; frame < sending; ++frame) rig.finish_transmission();
    rig.mark_last_tx(mark);
    rig.finish_transmission();
    EXPECT_EQ(take_log(), log);
    EXPECT_EQ(rig.transmitter(), after);

    // The transmitter goes on as before.
    net::transmit(rig.dev, make_frame(70));
    rig.finish_transmission();
    EXPECT_EQ(rig.card.take_sent().size(), sending + 1U);
    EXPECT_EQ(rig.transmitter(), (lanboard_transmitter{0, 0, 20}));
  }
}

TEST(LanbaseTransmit, CountsEachOutcome) {
  constexpr auto kDone = LanCard::kTransmitted, kError = LanCard::kTransmitError;
  const struct {
    std::uint8_t status, cause;
    bool next_starts;
    Counters counters;
  } cases[] = {
      {0x05, kDone, true, {{"tx_packets", 1}, {"collisions", 1}}},
      {0xd1, kDone, true, {{"tx_packets", 1}}},
      {0x10, kDone, true, {{"tx_errors", 1}, {"tx_carrier_errors", 1}}},
      {0x0c, kError, true, {{"tx_errors", 1}, {"tx_aborted_errors", 1}, {"collisions", 17}}},
      {0x20, kError, true, {{"tx_errors", 1}, {"tx_fifo_errors", 1}}},
      {0x10, kError, false, {{"tx_errors", 1}, {"tx_carrier_errors", 1}}},
      {0x40, kError, false, {{"tx_errors", 1}, {"tx_heartbeat_errors", 1}}},
      {0x80, kError, false, {{"tx_errors", 1}, {"tx_window_errors", 1}}},
  };
  for (auto [status, cause, next_starts, counters] : cases) {
    SCOPED_TRACE(int{status});
    LanRig rig;
    net::transmit(rig.dev, make_frame(60));
    net::transmit(rig.dev, make_frame(60));
    rig.finish_transmission(status, cause);
    counters["tx_bytes"] = 120;
    EXPECT_EQ(net::statistics(rig.dev), counters);
    EXPECT_EQ(rig.card.regs.transmitting, next_starts);
    EXPECT_EQ(rig.dev.host.queue_stopped, !next_starts);
  }
}

TEST(LanbaseTransmit, HoldsTheCardsInterruptsBackWhileLoadingAFrame) {
  struct InterruptingCard : LanCard {
    void write(unsigned offset, std::span<const std::uint8_t> bytes) override {
      LanCard::write(offset, bytes);
      if (bytes.size() == 1) return;
      receive(make_frame(60));
      EXPECT_FALSE(interrupting());
    }
  };
  LanRig<InterruptingCard> rig;
  net::transmit(rig.dev, make_frame(100));
  EXPECT_EQ(take_frames(), Frames{make_frame(60)});
}

TEST(LanbaseTransmit, LeavesABusyTransmitterAlone) {
  LanRig rig;
  rig.card.regs.transmitting = true;
  net::transmit(rig.dev, make_frame(60));
  EXPECT_EQ(take_log(), Log{"warning eth0: trigger_send() called with the transmitter busy"});
}

TEST(LanbaseWatchdog, SaysWhyAndBringsTheCardBack) {
  const struct {
    bool sent_before;
    std::uint8_t status, causes;
    int transceiver;
    std::string report;
  } cases[] = {
      {false, 0x10, 0x00, 1, "cable problem? TSR=0x10, ISR= 0"},
      {true, 0x10, 0x00, 0, "cable problem? TSR=0x10, ISR= 0"},
      {false, 0x01, 0x02, 0, "lost interrupt? TSR=0x1, ISR=0x2"},
      {false, 0x08, 0x08, 0, "excess collisions. TSR=0x8, ISR=0x8"},
  };
  for (const auto& [sent_before, status, causes, transceiver, report] : cases) {
    SCOPED_TRACE(report);
    LanRig rig;
    if (sent_before) {
      net::transmit(rig.dev, make_frame(60));
      rig.finish_transmission();
    }
    net::transmit(rig.dev, make_frame(60));
    net::transmit(rig.dev, make_frame(60));
    rig.card.regs.mask = 0;
    rig.finish_transmission(status, causes);
    rig.card.take_sent();
    rig.wait(51);

    EXPECT_EQ(take_log(), Log{"debug eth0: Tx timed out, " + report + ", t=51"});
    EXPECT_EQ(rig.card.regs.resets, 1);
    EXPECT_EQ(rig.card.regs.transceiver, transceiver);
    EXPECT_EQ(rig.dev.stats.tx_errors, 1U);
    EXPECT_EQ(rig.dev.stats.tx_dropped, 1U);
    EXPECT_FALSE(rig.dev.host.queue_stopped);

    const Frame frame = make_frame(70);
    net::transmit(rig.dev, frame);
    rig.finish_transmission();
    rig.receive(frame);
    EXPECT_EQ(rig.card.take_sent(), Frames{frame});
    EXPECT_EQ(take_frames(), Frames{frame});
  }
}

}  // namespace
