/*
 * Checks how the driver sets the card up and shuts it down, and how it programs the receive
 * filter. Opening writes the registers from the device's address, the board's parameters and the
 * current receive mode, and closing stops the card again; the tests compare the model's registers
 * after such steps. Where a register value alone would prove little, as with the multicast hash,
 * frames are sent in to see whether the card stores them.
 */
#include <random>

#include "drivers/tests/lan_rig.h"

namespace {

using Fate = LanCard::Fate;

TEST(LanbaseSetup, ExportsItsInterfaceAndNothingElse) {
  const host::Module core("lanbase");
  for (const char* name :
       {"ei_open", "ei_close", "ei_start_xmit", "ei_get_stats", "ei_poll", "ei_set_multicast_list",
        "ei_tx_timeout", "ei_interrupt", "ei_netdev_ops", "__alloc_ei_netdev", "NSlanbase_init"}) {
    EXPECT_NE(core.function<void()>(name), nullptr);
  }
  EXPECT_DEATH(core.function<void()>("ei_receive"), "undefined symbol");
}

TEST(LanbaseSetup, OpeningStartsTheCardAndClosingCutsItOff) {
  LanRig rig;
  const LanCard::Registers& regs = rig.card.regs;
  // Pages 0x40 to 0x4b hold two transmit slots of six 256-byte pages, 1536 bytes each. An MTU of
  // 1500 plus 14 bytes of header fits.
  EXPECT_EQ(rig.dev.max_mtu, 1500U) << "a longer frame might not fit a transmit slot";
  EXPECT_TRUE(regs.started);
  EXPECT_EQ(regs.send_page, 0x40);
  EXPECT_EQ(regs.station, kStation);
  // The boundary sits one page behind current, counted round the ring, which is how an empty ring
  // looks: 0x7f is the last page and 0x4c the first.
  EXPECT_EQ(std::tuple(regs.ring_start, regs.ring_stop, regs.boundary, regs.current),
            std::tuple(0x4c, 0x80, 0x7f, 0x4c));
  EXPECT_EQ(std::tuple(regs.causes, regs.mask, regs.remote_count), std::tuple(0, 0x3f, 0));
  EXPECT_EQ(std::tuple(regs.receive_config, regs.transmit_config), std::tuple(0x04, 0));

  // Stays unfinished, so a slot is in use when the device closes.
  net::transmit(rig.dev, make_frame(60));
  net::close(rig.dev);
  EXPECT_FALSE(regs.started);
  EXPECT_TRUE(rig.dev.host.queue_stopped);
  EXPECT_EQ(std::tuple(regs.mask, regs.receive_config, regs.transmit_config),
            std::tuple(0, 0x20, 0x02));

  // A new address takes effect at the next opening, which also finds both slots free.
  const net::Address address = {0x02, 9, 8, 7, 6, 5};
  ASSERT_EQ(net::set_address(rig.dev, address), 0);
  ASSERT_EQ(net::open(rig.dev), 0);
  EXPECT_EQ(regs.station, address);
  EXPECT_FALSE(rig.dev.host.queue_stopped);
  net::transmit(rig.dev, make_frame(60));
  EXPECT_TRUE(regs.transmitting);
  EXPECT_FALSE(rig.dev.host.queue_stopped);
}

TEST(LanbaseSetup, FollowsTheBoardsBusAndWatchdog) {
  // The bigendian parameter changes nothing without word16, and a watchdog of -1 falls back to 50.
  const struct {
    host::Module::Parameters board;
    int data_config, watchdog;
  } cases[] = {
      {{}, 0x48, 50},
      {{{"bigendian", 1}, {"watchdog", -1}}, 0x48, 50},
      {{{"word16", 1}, {"watchdog", 7}}, 0x49, 7},
      {{{"word16", 1}, {"bigendian", 1}}, 0x4b, 50},
  };
  for (const auto& [board, data_config, watchdog] : cases) {
    const LanRig rig(0, board);
    EXPECT_EQ(rig.card.regs.data_config, data_config);
    EXPECT_EQ(rig.dev.watchdog_timeo, watchdog);
  }
}

TEST(LanbaseSetup, MessageLevelComesFromTheParameterWithOneBannerALoad) {
  // A parameter n from 0 to 31 sets the lowest n bits, so 3 gives 0x7; numbers outside that range
  // give 0xc3.
  for (const auto& [parameter, level] :
       {std::pair{0, 0U}, {1, 0x1}, {3, 0x7}, {31, 0x7fffffff}, {32, 0xc3}, {-1, 0xc3}}) {
    SCOPED_TRACE(parameter);
    LanCard card;
    const host::Slot slot(card, LanCard::kWiring);
    const host::Module core("lanbase", {{"msg_enable", parameter}});
    take_log();
    // The core stays loaded while the board is loaded twice, so a banner per device would show up
    // as two lines.
    for (int device = 0; device < 2; ++device) {
      const host::Module board("lanboard");
      net_device* dev = net::devices().at("eth0");
      EXPECT_EQ(dev->ethtool_ops->get_msglevel(dev), level);
    }
    EXPECT_EQ(take_log().size(), level == 0 ? 0U : 1U);
  }
}

TEST(LanbaseSetup, ReportsAnAddressByteThatDoesNotReadBack) {
  struct StuckCard : LanCard {
    void write(unsigned offset, std::span<const std::uint8_t> bytes) override {
      LanCard::write(offset, bytes);
      regs.station[4] = 0;
    }
  };
  for (const int msg_enable : {1, 2}) {
    LanRig<StuckCard> rig(msg_enable);
    // The rig has thrown away what opening logged, so the line expected here comes from closing,
    // which writes the address again.
    net::close(rig.dev);
    EXPECT_EQ(take_log(),
              msg_enable == 2 ? Log{"error eth0: Hw. address read/write mismap 4"} : Log{});
  }
}

TEST(LanbaseSetup, CleansUpAfterEachFailedAllocation) {
  LanCard card;
  const host::Slot slot(card, LanCard::kWiring);
  const host::Module core("lanbase");
  int failures = 0;
  for (;; ++failures) {
    const host::FailingAllocation failing(failures + 1);
    const host::Module board("lanboard");
    ASSERT_EQ(board.error(), failing.fired() ? -ENOMEM : 0);
    if (!failing.fired()) break;
  }
  EXPECT_EQ(failures, 2);
}

TEST(LanbaseFilter, EachModeAcceptsWhatItShould) {
  const net::Address joined = {0x01, 0x00, 0x5e, 0, 0, 1};
  // Ordered so that a mode accepting n of them accepts the first n: own address, broadcast, the
  // joined group, another group, another station.
  const std::vector<net::Address> destinations = {
      kStation, kBroadcast, joined, {0x01, 0x00, 0x5e, 0, 0, 2}, {0x02, 0, 0, 0, 0, 9}};
  const struct {
    unsigned flags;
    std::vector<net::Address> groups;
    int config, accepted;
  } cases[] = {
      {IFF_PROMISC, {}, 0x1c, 5},
      {IFF_ALLMULTI, {}, 0x0c, 4},
      {0, {joined}, 0x0c, 3},
      {0, {}, 0x04, 2},
  };
  LanRig rig;
  for (const auto& [flags, groups, config, accepted] : cases) {
    net::set_receive_mode(rig.dev, flags, groups);
    EXPECT_EQ(rig.card.regs.receive_config, config);
    for (int i = 0; i < std::ssize(destinations); ++i) {
      EXPECT_EQ(rig.receive(make_frame(60, 1, destinations[i])),
                i < accepted ? Fate::kStored : Fate::kFiltered);
    }
  }
  EXPECT_EQ(rig.card.regs.filter, (std::array<std::uint8_t, 8>{}));
  // Broadcasts count as multicast here: the broadcast and two groups in the first two modes, then
  // one group fewer in each that follows.
  EXPECT_EQ(net::statistics(rig.dev).at("multicast"), 3U + 3 + 2 + 1);
}

TEST(LanbaseFilter, HashesGroupsAsTheCardDoesAndKeepsThemOverARestart) {
  std::mt19937 random(1);
  LanRig rig;
  for (int round = 0; round < 100; ++round) {
    std::vector<net::Address> groups(1 + round % 5);
    for (net::Address& group : groups) {
      std::ranges::generate(group, std::ref(random));
      group[0] |= 1;
    }
    net::set_receive_mode(rig.dev, 0, groups);
    if (round % 2 == 1) {
      net::close(rig.dev);
      net::open(rig.dev);
    }
    for (const net::Address& group : groups) {
      ASSERT_EQ(rig.receive(make_frame(60, 1, group)), Fate::kStored);
    }
    // A filter with every bit set would pass the frames above too, so the number of bits is
    // limited. Fewer bits than groups is fine, because two groups can share one.
    const auto bits = std::popcount(std::bit_cast<std::uint64_t>(rig.card.regs.filter));
    ASSERT_LE(bits, std::ssize(groups));
  }
}

}  // namespace
