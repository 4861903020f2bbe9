#include <deque>
#include <random>

#include "drivers/tests/lan_rig.h"

namespace {

constexpr std::uint64_t kFramesEachWay = 100'000;

/// A card on a wire that does not wait for the driver: things happen between any two accesses.
struct LiveCard : LanCard {
  void read(unsigned offset, std::span<std::uint8_t> bytes) override {
    LanCard::read(offset, bytes);
    if (meanwhile) meanwhile();
  }

  void write(unsigned offset, std::span<const std::uint8_t> bytes) override {
    LanCard::write(offset, bytes);
    if (meanwhile) meanwhile();
  }

  std::function<void()> meanwhile;
};

/// Plays the wire and the network stack at random, and keeps its own account of every frame.
class LanbaseTraffic : public testing::Test {
 protected:
  LanbaseTraffic() {
    std::ranges::generate(noise_, std::ref(random_));
    rig_.card.meanwhile = [this] {
      if (one_in(60)) arrive();
      if (one_in(20)) finish_transmission();
    };
  }

  ~LanbaseTraffic() override { rig_.card.meanwhile = nullptr; }

  bool one_in(unsigned n) { return random_() % n == 0; }

  Frame random_frame(std::size_t shortest, std::size_t longest) {
    const auto start = noise_.begin() + random_() % (noise_.size() - longest);
    Frame frame(start, start + shortest + random_() % (longest - shortest + 1));
    std::ranges::copy(one_in(10) ? kBroadcast : kStation, frame.begin());
    return frame;
  }

  /// A frame that finds the card off the wire, as it recovers, was never offered to it.
  void arrive() {
    if (arrived_ >= kFramesEachWay) return;
    offer(random_frame(60, 1518), one_in(200));
  }

  void offer(Frame frame, bool damaged) {
    const std::uint8_t page = rig_.card.regs.current;
    const auto fate =
        rig_.card.receive(frame, damaged ? LanCard::Forgery{.status = 0x02} : LanCard::Forgery{});
    if (fate == LanCard::Fate::kNotListening) return;
    ++arrived_;
    ring_wraps_ += rig_.card.regs.current < page;
    if (fate == LanCard::Fate::kMissed) {
      ++expected_["rx_missed_errors"];
    } else if (damaged) {
      ++expected_["rx_errors"];
    } else {
      ++expected_["rx_packets"];
      expected_["rx_bytes"] += frame.size();
      expected_["multicast"] += frame[0] & 1;
      inbound_.push_back(std::move(frame));
    }
  }

  void send() {
    if (sent_ >= kFramesEachWay || rig_.dev.host.queue_stopped) return;
    Frame frame = random_frame(14, 1514);
    outbound_.push_back(frame);
    outbound_.back().resize(std::max<std::size_t>(frame.size(), 60));
    expected_["tx_bytes"] += outbound_.back().size();
    ++sent_;
    EXPECT_EQ(net::transmit(rig_.dev, frame), NETDEV_TX_OK);
  }

  void finish_transmission() {
    if (!rig_.card.regs.transmitting) return;
    ASSERT_FALSE(outbound_.empty());
    if (one_in(500)) {
      rig_.card.finish_transmission(0x08, LanCard::kTransmitError);
      ++expected_["tx_errors"];
      ++expected_["tx_aborted_errors"];
      expected_["collisions"] += 16;
    } else {
      rig_.card.finish_transmission();
      ASSERT_EQ(rig_.card.take_sent(), Frames{outbound_.front()});
      ++expected_["tx_packets"];
    }
    outbound_.pop_front();
  }

  void check_received() {
    for (const Frame& frame : take_frames()) {
      ASSERT_FALSE(inbound_.empty());
      ASSERT_EQ(frame, inbound_.front());
      inbound_.pop_front();
    }
  }

  /// The driver leaves frames in the ring until another arrives.
  void flush_ring() {
    while (!rig_.card.ring_empty()) {
      offer(random_frame(60, 60), false);
      host::deliver_interrupts();
    }
    check_received();
  }

  /// The wire goes dead until both slots are full and the watchdog resets the card.
  void hang_transmitter() {
    const auto wire = std::exchange(rig_.card.meanwhile, nullptr);
    flush_ring();
    send();
    send();
    if (outbound_.size() == 2) {
      rig_.wait(51);
      outbound_.clear();
      ++expected_["tx_errors"];
      ++expected_["tx_dropped"];
    }
    rig_.card.meanwhile = wire;
  }

  void step() {
    const unsigned burst = one_in(200) ? 30 : random_() % 2;
    for (unsigned i = 0; i < burst; ++i) arrive();
    if (one_in(2)) finish_transmission();
    host::deliver_interrupts();
    if (one_in(5000)) hang_transmitter();
    send();
    if (one_in(2)) send();
    if (one_in(100)) net::statistics(rig_.dev);
    if (one_in(100)) net::set_receive_mode(rig_.dev, one_in(2) ? IFF_ALLMULTI : 0, {});
    check_received();
  }

  std::mt19937 random_{3};
  Frame noise_ = Frame(1 << 20);
  LanRig<LiveCard> rig_;
  std::deque<Frame> inbound_, outbound_;
  std::uint64_t arrived_ = 0, sent_ = 0, ring_wraps_ = 0;
  Counters expected_;
};

TEST_F(LanbaseTraffic, EveryFrameArrivesIntactAndInOrderOrIsCounted) {
  for (std::uint64_t steps = 0;
       arrived_ < kFramesEachWay || sent_ < kFramesEachWay || !outbound_.empty(); ++steps) {
    ASSERT_LT(steps, 10 * kFramesEachWay) << "the traffic has stalled";
    step();
    ASSERT_FALSE(HasFailure());
  }
  flush_ring();
  EXPECT_TRUE(inbound_.empty());

  Counters counters = net::statistics(rig_.dev);
  EXPECT_EQ(counters["rx_packets"] + counters["rx_errors"] + counters["rx_missed_errors"],
            arrived_);
  EXPECT_EQ(counters["tx_packets"] + counters["tx_errors"] + counters["tx_dropped"], sent_);

  const std::uint64_t overruns = counters["rx_over_errors"];
  counters.erase("rx_over_errors");
  EXPECT_EQ(counters, expected_);
  EXPECT_GT(overruns, 100U);
  EXPECT_GT(ring_wraps_, 1000U);
  EXPECT_GT(rig_.card.regs.resets, 0);
  std::printf("%lu in, %lu out, %lu ring wraps, %lu overruns, %d time-outs\n", arrived_, sent_,
              ring_wraps_, overruns, rig_.card.regs.resets);
}

}  // namespace
