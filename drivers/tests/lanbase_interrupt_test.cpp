/*
 * Checks the interrupt handler: which interrupts it claims, how it treats a stopped, masked or
 * silent card, when it collects error tallies and how much work it does at a time. The tests set
 * the model's cause register, or make events happen on the card, and then let the interrupt
 * through. BrokenCard goes further and replaces what the driver reads, to show that the handler
 * ends even when the card talks nonsense.
 */
#include <random>

#include "drivers/tests/lan_rig.h"

namespace {

constexpr unsigned kIrq = *LanCard::kWiring.irq;

TEST(LanbaseInterrupt, ClaimsOnlyItsOwnInterrupts) {
  LanRig rig(kAllMessages);
  EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_NONE);
  take_log();
  rig.card.regs.causes = LanCard::kDmaComplete;
  // Leaves another register page selected; the handler must switch pages before it can see the
  // cause.
  rig.card.regs.page = 1;
  EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_HANDLED);
  EXPECT_EQ(rig.card.regs.causes, 0);
  EXPECT_EQ(take_log(), Log{"debug eth0: interrupt(isr=0x40)"});
}

TEST(LanbaseInterrupt, DoesNotRestartAStoppedCard) {
  LanRig rig;
  net::close(rig.dev);
  rig.card.regs.causes = LanCard::kReceived | LanCard::kOverrun;
  EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_HANDLED);
  EXPECT_EQ(take_log(), Log{"warning eth0: interrupt from stopped card"});
  EXPECT_EQ(rig.card.regs.causes, 0);
  EXPECT_FALSE(rig.card.regs.started);
}

TEST(LanbaseInterrupt, KeepsOutWhileInterruptsAreMasked) {
  LanCard card;
  const host::Slot slot(card, LanCard::kWiring);
  // LanRig would open the device, which lifts the mask, so the parts are put together by hand
  // here.
  const host::Module core("lanbase"), board("lanboard", {{"masked", 1}});
  take_log();
  card.regs.causes = 0x03;
  // This value comes out as imr in the message below.
  card.regs.tallies[LanCard::kMissed] = 0x15;
  EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_NONE);
  EXPECT_EQ(take_log(),
            Log{"error eth0: Interrupted while interrupts are masked! isr=0x3 imr=0x15"});

  net::open(*net::devices().at("eth0"));
  card.regs.causes = LanCard::kDmaComplete;
  EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_HANDLED);
}

TEST(LanbaseInterrupt, PollingServesACardWhoseLineIsDead) {
  LanRig rig;
  rig.card.regs.mask = 0;
  rig.receive(make_frame(60));
  EXPECT_EQ(take_frames(), Frames{});
  net::poll(rig.dev);
  EXPECT_EQ(take_frames(), Frames{make_frame(60)});
}

TEST(LanbaseInterrupt, CollectsTalliesBeforeTheyOverflowButNotFromAStoppedCard) {
  LanRig rig;
  for (const auto& [tally, errors] :
       {std::pair{LanCard::kAlignment, 300}, {LanCard::kCrc, 400}, {LanCard::kMissed, 500}}) {
    for (int i = 0; i < errors; ++i) {
      rig.card.count(tally);
      host::deliver_interrupts();
    }
  }
  const Counters expected = {
      {"rx_frame_errors", 300}, {"rx_crc_errors", 400}, {"rx_missed_errors", 500}};
  EXPECT_EQ(net::statistics(rig.dev), expected);
  net::close(rig.dev);
  rig.card.count(LanCard::kCrc);
  EXPECT_EQ(net::statistics(rig.dev), expected);
}

/// A card that can stop working: it then takes no notice of writes, and every read gives `noise`.
struct BrokenCard : LanCard {
  void read(unsigned offset, std::span<std::uint8_t> bytes) override {
    if (!noise) return LanCard::read(offset, bytes);
    ++accesses;
    noise(offset, bytes);
  }

  void write(unsigned offset, std::span<const std::uint8_t> bytes) override {
    if (!noise) return LanCard::write(offset, bytes);
    ++accesses;
    if (offset == 0x07) last_acknowledged = bytes[0];
  }

  std::function<void(unsigned, std::span<std::uint8_t>)> noise;
  int accesses = 0, last_acknowledged = 0;
};

TEST(LanbaseInterrupt, GivesUpAfterElevenRounds) {
  const struct {
    int msg_enable, stuck_at, last_acknowledged;
    bool warns;
  } cases[] = {
      {kAllMessages, 0x20, 0x3f, true},
      {kAllMessages, 0xff, 0x3f, false},
      {0, 0x20, 0x20, false},
  };
  for (const auto& [msg_enable, stuck_at, last_acknowledged, warns] : cases) {
    LanRig<BrokenCard> rig(msg_enable);
    rig.card.noise = [&](unsigned, auto bytes) { std::ranges::fill(bytes, stuck_at); };
    EXPECT_EQ(host::raise_interrupt(kIrq), IRQ_HANDLED);
    // Each round adds one reading of the tally, so a card stuck at 0x20 gives 11 x 32 = 352.
    EXPECT_EQ(rig.dev.stats.rx_crc_errors, 11UL * stuck_at);
    EXPECT_EQ(rig.card.last_acknowledged, last_acknowledged);

    Log log = take_log();
    std::erase_if(log, [](const std::string& line) { return line.starts_with("debug"); });
    EXPECT_EQ(log, warns ? Log{"warning eth0: Too much work at interrupt, status 0x20"} : Log{});
    EXPECT_EQ(take_frames(), Frames{});
    // Lets the rig be torn down on a working card.
    rig.card.noise = nullptr;
  }
}

// The board driver faults on a read outside the ring, and the host on one past a buffer's end.
TEST(LanbaseInterrupt, SurvivesACardThatAnswersAtRandom) {
  std::mt19937 random(2);
  LanRig<BrokenCard> rig(kAllMessages);
  std::uint8_t boundary = 0;
  rig.card.noise = [&](unsigned offset, std::span<std::uint8_t> bytes) {
    // std::ref keeps one generator running; generate takes its function by value and would
    // otherwise repeat the same numbers on the next call.
    std::ranges::generate(bytes, std::ref(random));
    if (offset == 0x03) boundary = bytes[0];

    // Most headers are made nearly right, to get past the first checks.
    if (bytes.size() == 4 && random() % 4 != 0) {
      bytes[0] &= 0x29;
      bytes[3] %= 8;
      // The high byte of the count is the number of whole 256-byte pages. With boundary 0x4c and a
      // high byte of 2, the next page falls between 0x4f and 0x52, so some headers pass and others
      // are refused.
      bytes[1] = boundary + 1 + bytes[3] + random() % 4;
    }
  };

  int delivered = 0;
  for (int round = 0; round < 2000; ++round) {
    rig.card.accesses = 0;
    host::raise_interrupt(kIrq);
    // Bounds the work of a single interrupt, whatever the card answers.
    ASSERT_LT(rig.card.accesses, 2000);
    net::transmit(rig.dev, make_frame(60));
    for (const Frame& frame : take_frames()) {
      ASSERT_TRUE(frame.size() >= 60 && frame.size() <= 1518);
      ++delivered;
    }
    take_log();
  }
  // Shows that the noise got far enough to reach both the delivering and the refusing path;
  // without this the loop could pass while testing very little.
  EXPECT_GT(delivered, 100);
  EXPECT_GT(rig.dev.stats.rx_length_errors, 100U);
  rig.card.noise = nullptr;
}

}  // namespace
