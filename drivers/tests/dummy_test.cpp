/*
 * Checks the dummy network driver: the devices it makes on loading, links created by kind,
 * transmit counters, and clean-up after failure. host::Module loads the driver in its constructor
 * and unloads it in its destructor, and net::devices() shows what exists in between. A net_device
 * reference is good only while its module is loaded, so the tests that keep one declare the module
 * first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "drivers/host/log.h"
#include "drivers/host/module.h"
#include "drivers/host/net/stack.h"

namespace {

namespace net = host::net;
using Names = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

Names device_names() {
  Names names;
  for (const auto& [name, dev] : net::devices()) names.push_back(name);
  return names;
}

// Without a parameter one device is made, and zero or a negative number makes none. A link added
// later, such as "extra", must also vanish on unloading, and its kind must then be unknown.
TEST(Dummy, MakesTheDevicesAskedForAndTakesAllItsOwnAway) {
  const std::pair<host::Module::Parameters, Names> cases[] = {
      {{}, {"dummy0", "extra"}},
      {{{"numdummies", 0}}, {"extra"}},
      {{{"numdummies", -1}}, {"extra"}},
      {{{"numdummies", 3}}, {"dummy0", "dummy1", "dummy2", "extra"}},
  };
  for (const auto& [parameters, names] : cases) {
    {
      const host::Module dummy("dummy", parameters);
      EXPECT_EQ(dummy.info("alias"), "rtnl-link-dummy");
      EXPECT_EQ(net::create_link("dummy", "extra"), 0);
      EXPECT_EQ(device_names(), names);
    }
    EXPECT_EQ(device_names(), Names{});
    EXPECT_EQ(net::create_link("dummy", "late"), -EOPNOTSUPP);
  }
  EXPECT_EQ(host::take_log(), host::Log{});
}

TEST(Dummy, LooksLikeAnEthernetDeviceWithNoLimits) {
  const host::Module dummy("dummy");
  net_device& dev = *net::devices().at("dummy0");
  EXPECT_EQ(dev.flags, unsigned{IFF_BROADCAST | IFF_NOARP});
  EXPECT_EQ(dev.priv_flags, unsigned{IFF_LIVE_ADDR_CHANGE | IFF_NO_QUEUE});
  for (const auto features : {dev.features, dev.hw_features, dev.hw_enc_features}) {
    EXPECT_EQ(features, 0x64fdd1069U);
  }
  EXPECT_EQ(std::tuple(dev.mtu, dev.min_mtu, dev.max_mtu), std::tuple(1500U, 0U, 0U));
  EXPECT_EQ(dev.name_assign_type, NET_NAME_ENUM);
  EXPECT_EQ(dev.addr_assign_type, NET_ADDR_RANDOM);

  ethtool_drvinfo info{};
  dev.ethtool_ops->get_drvinfo(&dev, &info);
  EXPECT_STREQ(info.driver, "dummy");
  EXPECT_EQ(dev.ethtool_ops->get_ts_info, ethtool_op_get_ts_info);

  ASSERT_EQ(net::open(dev), 0);
  EXPECT_EQ(net::set_address(dev, {2, 0, 0, 0, 0, 1}), 0);
  net::set_receive_mode(dev, IFF_PROMISC, {});
  // Ends on true, so the carrier is on when the frame below is sent. At 9000 bytes that frame is
  // six times the MTU and must still be accepted.
  for (const bool on : {false, true}) {
    EXPECT_EQ(net::set_carrier(dev, on), 0);
    EXPECT_EQ(dev.host.no_carrier, !on);
  }
  EXPECT_EQ(net::transmit(dev, Bytes(9000), net::Timestamp::kWanted), NETDEV_TX_OK);
  EXPECT_EQ(dev.host.sent_frames_stamped, 1U);
}

TEST(Dummy, ChecksTheAddressOfANewLink) {
  // Lengths of 0, 5 and 7 bytes are invalid; a first byte of 1 marks a multicast address. The
  // accepted address comes last, so the name is still free when its turn comes.
  const std::pair<Bytes, int> cases[] = {
      {{}, -EINVAL},
      {{2, 0, 0, 0, 1}, -EINVAL},
      {{2, 0, 0, 0, 0, 0, 1}, -EINVAL},
      {{1, 0, 0, 0, 0, 1}, -EADDRNOTAVAIL},
      {{0, 0, 0, 0, 0, 0}, -EADDRNOTAVAIL},
      {{2, 0, 0, 0, 0, 1}, 0},
  };
  const host::Module dummy("dummy", {{"numdummies", 0}});
  for (const auto& [address, error] : cases) {
    EXPECT_EQ(net::create_link("dummy", "link", address), error);
  }
  const host::LeakCheck leaks;
  ASSERT_EQ(net::create_link("dummy", "brief"), 0);
  net::delete_link(*net::devices().at("brief"));
  leaks.check();
}

TEST(Dummy, CountsExactlyUnderManySenders) {
  constexpr std::uint64_t kSenders = 2 * NR_CPUS, kFramesEach = 20'000, kLength = 100;
  const host::Module dummy("dummy", {{"numdummies", 2}});
  net_device& dev = *net::devices().at("dummy0");

  std::atomic<int> sending = kSenders;
  // Declared after everything the threads refer to, so the jthreads are joined first, even when an
  // assertion leaves the test early.
  std::vector<std::jthread> senders;
  while (senders.size() < kSenders) {
    senders.emplace_back([&, frame = Bytes(kLength)] {
      for (std::uint64_t i = 0; i < kFramesEach; ++i) net::transmit(dev, frame);
      --sending;
    });
  }
  while (sending > 0) {
    net::Counters counters = net::statistics(dev);
    // Bytes and packets must come from one consistent snapshot: after 7 frames, 700 with 7.
    // Indexing a missing counter yields 0, so the check also holds before the first frame.
    ASSERT_EQ(counters["tx_bytes"], counters["tx_packets"] * kLength) << "a torn read";
  }

  EXPECT_EQ(net::statistics(dev), (net::Counters{{"tx_packets", kSenders * kFramesEach},
                                                 {"tx_bytes", kSenders * kFramesEach * kLength}}));
  EXPECT_EQ(net::statistics(*net::devices().at("dummy1")), net::Counters{});
  EXPECT_TRUE(net::take_received().empty());
}

TEST(Dummy, CleansUpAfterEachFailedAllocation) {
  int failures = 0;
  for (;; ++failures) {
    const host::FailingAllocation failing(failures + 1);
    const host::Module dummy("dummy", {{"numdummies", 3}});
    ASSERT_EQ(dummy.error(), failing.fired() ? -ENOMEM : 0);
    ASSERT_EQ(device_names().size(), failing.fired() ? 0U : 3U);
    if (!failing.fired()) break;
  }
  EXPECT_EQ(failures, 9);

  const host::Module dummy("dummy", {{"numdummies", 0}});
  const host::LeakCheck leaks;
  for (failures = 0;; ++failures) {
    const host::FailingAllocation failing(failures + 1);
    const int error = net::create_link("dummy", "extra");
    ASSERT_EQ(error, failing.fired() ? -ENOMEM : 0);
    ASSERT_EQ(device_names(), failing.fired() ? Names{} : Names{"extra"});
    // Leaves before the leak check, because a successful round keeps "extra", whose memory would
    // count as leaked.
    if (!failing.fired()) break;
    leaks.check();
  }
  EXPECT_EQ(failures, 3);
}

TEST(Dummy, LeavesALinkKindOfTheSameNameAlone) {
  rtnl_link_ops other = {.kind = "dummy"};
  rtnl_lock();
  ASSERT_EQ(__rtnl_link_register(&other), 0);
  rtnl_unlock();
  EXPECT_EQ(host::Module("dummy").error(), -EEXIST);
  // This entry is a local, so it must be off the list before it goes out of scope. The call takes
  // the rtnl lock itself, which is why the lock was released above.
  rtnl_link_unregister(&other);
}

}  // namespace
