/*
 * Checks how frames travel from the card's receive ring to the network stack, and what the driver
 * does about bad headers, odd page pointers, lack of memory and overruns. The ring holds pages
 * 0x4c to 0x7f; the driver reads at the page after the boundary register, then moves the boundary
 * up. A frame is stored behind a header with status, next page and count, and a Forgery replaces
 * chosen fields of it.
 */
#include "drivers/tests/lan_rig.h"

namespace {

TEST(LanbaseReceive, PassesAFrameUpAlignedAndTyped) {
  LanRig rig;
  const Frame frame = make_frame(1518);
  for (const bool stamped : {false, true}) {
    rig.dev.host.stamps_received_frames = stamped;
    rig.receive(frame);
    const auto received = net::take_received();
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].frame, frame);
    EXPECT_EQ(received[0].protocol, 0x0d0e);
    // Two bytes plus the 14-byte Ethernet header put the network header on a multiple of four.
    EXPECT_EQ(received[0].headroom, 2U);
    EXPECT_EQ(received[0].stamped, stamped);
  }
  EXPECT_EQ(net::statistics(rig.dev), (Counters{{"rx_packets", 2}, {"rx_bytes", 3036}}));
}

TEST(LanbaseReceive, SkipsABadFrameAndCarriesOn) {
  const Counters bad_length = {{"rx_errors", 1}, {"rx_length_errors", 1}};
  // The count is the length plus 4. A frame of 1519 bytes thus reports 1523, takes six 256-byte
  // pages from 0x4c and names 0x52 as the next. The last three cases name the frame's own page, a
  // page too far ahead, and a count far too big for the page named.
  const struct {
    std::size_t length;
    LanCard::Forgery forgery;
    Counters counters;
    Log log;
  } cases[] = {
      {59, {}, bad_length, {"debug eth0: bogus packet size: 63, status=0x1 nxpg=0x4d"}},
      {1519, {}, bad_length, {"debug eth0: bogus packet size: 1523, status=0x1 nxpg=0x52"}},
      {60, {.count = 3}, bad_length, {"debug eth0: bogus packet size: 3, status=0x1 nxpg=0x4d"}},
      {60,
       {.status = 0x03},
       {{"rx_errors", 1}},
       {"error eth0: bogus packet: status=0x3 nxpg=0x4d size=64"}},
      {60,
       {.status = 0x09},
       {{"rx_errors", 1}, {"rx_fifo_errors", 1}},
       {"error eth0: bogus packet: status=0x9 nxpg=0x4d size=64"}},
      {60, {.next = 0x4c}, {{"rx_errors", 1}}, {}},
      {60, {.next = 0x4f}, {{"rx_errors", 1}}, {}},
      {60, {.next = 0x4d, .count = 0xffff}, {{"rx_errors", 1}}, {}},
  };
  for (const auto& [length, forgery, counters, log] : cases) {
    for (const int msg_enable : {0, kAllMessages}) {
      LanRig rig(msg_enable);
      rig.receive(make_frame(length), forgery);
      EXPECT_EQ(net::statistics(rig.dev), counters);
      // A good frame must still come through, which shows that the driver found its place in the
      // ring again.
      rig.receive(make_frame(80));
      EXPECT_EQ(take_frames(), Frames{make_frame(80)});
      EXPECT_EQ(take_log_but_interrupts(), msg_enable != 0 ? log : Log{});
    }
  }
}

TEST(LanbaseReceive, WrapsANextPageThatIsPastTheRing) {
  LanRig rig;
  while (rig.card.regs.current != 0x7f) rig.receive(make_frame(60));
  take_frames();
  // 0x80 is one past the last page, so the driver must go on at 0x4c, which it records as a
  // boundary one lower, 0x4b.
  rig.receive(make_frame(61), {.next = 0x80});
  EXPECT_EQ(rig.card.regs.boundary, 0x4b);
  rig.receive(make_frame(62));
  EXPECT_EQ(take_frames(), (Frames{make_frame(61), make_frame(62)}));
  EXPECT_EQ(take_log(), Log{"notice eth0: next frame inconsistency, 0x80"});
}

TEST(LanbaseReceive, NeverReadsBelowTheRing) {
  LanRig rig(kAllMessages);
  rig.card.receive(make_frame(60));
  rig.card.regs.boundary = 0x0f;
  host::deliver_interrupts();
  EXPECT_EQ(take_log_but_interrupts(), Log{"error eth0: mismatched read page pointers 10 vs 4c"});
  EXPECT_EQ(net::statistics(rig.dev), (Counters{{"rx_errors", 1}}));
  EXPECT_TRUE(rig.card.ring_empty());
}

TEST(LanbaseReceive, TakesNineFramesAnInterrupt) {
  LanRig rig;
  for (int i = 0; i < 12; ++i) rig.card.receive(make_frame(60));
  host::deliver_interrupts();
  EXPECT_EQ(take_frames().size(), 9U);
  // The three frames left over come up together with this one.
  rig.receive(make_frame(60));
  EXPECT_EQ(take_frames().size(), 4U);
}

TEST(LanbaseReceive, WithoutMemoryTheRingWaitsForTheNextInterrupt) {
  LanRig rig(kAllMessages);
  const Frames frames = {make_frame(61), make_frame(62), make_frame(63)};
  rig.card.receive(frames[0]);
  // The interrupt from frames[1] fails on frames[0], the oldest. Both must stay in the ring,
  // though rx_dropped counts one, so that the third interrupt delivers them in order.
  const host::FailingAllocation failing(1);
  rig.receive(frames[1]);
  EXPECT_EQ(net::statistics(rig.dev), (Counters{{"rx_dropped", 1}}));
  EXPECT_EQ(take_log_but_interrupts(), Log{"error eth0: Couldn't allocate a sk_buff of size 61"});
  rig.receive(frames[2]);
  EXPECT_EQ(take_frames(), frames);
}

TEST(LanbaseReceive, AnOverrunLosesNoStoredFrameAndSendsATransmissionExactlyOnce) {
  for (const bool finishes : {false, true}) {
    SCOPED_TRACE(finishes);
    LanRig rig(kAllMessages);
    // A card that is stopped may or may not complete the frame it is sending. The driver has to
    // tell the cases apart: a resend in the first would give two copies, and none in the second
    // would lose the frame.
    rig.card.finishes_when_stopped = finishes;
    net::transmit(rig.dev, make_frame(60));
    Frames stored;
    // The refused frame that ends this loop is the one counted in rx_missed_errors.
    while (rig.card.receive(make_frame(1500, stored.size())) == LanCard::Fate::kStored) {
      stored.push_back(make_frame(1500, stored.size()));
    }
    rig.card.regs.causes = LanCard::kOverrun;  // The recovery itself must drain the ring.
    rig.card.regs.remote_count = 0x0101;
    host::deliver_interrupts();

    EXPECT_EQ(take_frames(), stored);
    EXPECT_EQ(take_log_but_interrupts(), Log{"debug eth0: Receiver overrun"});
    EXPECT_EQ(rig.card.regs.remote_count, 0);
    ASSERT_EQ(rig.card.regs.transmitting, !finishes);
    if (!finishes) rig.finish_transmission();
    EXPECT_EQ(rig.card.take_sent(), Frames{make_frame(60)});
    EXPECT_EQ(rig.receive(make_frame(60)), LanCard::Fate::kStored);

    const Counters counters = net::statistics(rig.dev);
    for (const char* name : {"rx_over_errors", "rx_missed_errors", "tx_packets"}) {
      EXPECT_EQ(counters.at(name), 1U) << name;
    }
  }
}

}  // namespace
