/*
 * Checks how ports are added to and removed from the C2 core, as seen in sysfs, the log and error
 * codes. A C2Port registers itself in its constructor and leaves in its destructor, so block
 * scopes and std::optional decide how long a port exists. Each test makes its C2Rig, which loads
 * the core, before its ports, so that the ports are gone before the core is.
 */
#include <list>
#include <optional>

#include "drivers/tests/c2_rig.h"

namespace {

TEST(C2Registration, ShowsAPortWithItsLinesOff) {
  const C2Rig rig;
  EXPECT_EQ(rig.core.info("description"), "Silicon Labs C2 port support v. 0.51.0");
  {
    const C2Port port(rig);
    EXPECT_FALSE(rig.target.connected);
    EXPECT_EQ(sysfs::list("c2port/c2port0"), (std::map<std::string, int>{
                                                 {"name", 0444},
                                                 {"flash_blocks_num", 0444},
                                                 {"flash_block_size", 0444},
                                                 {"flash_size", 0444},
                                                 {"access", 0644},
                                                 {"reset", 0200},
                                                 {"dev_id", 0444},
                                                 {"rev_id", 0444},
                                                 {"flash_access", 0644},
                                                 {"flash_erase", 0200},
                                                 {"flash_data", 0644},
                                             }));
    EXPECT_EQ(show("name") + show("flash_blocks_num") + show("flash_block_size") +
                  show("flash_size") + show("access") + show("flash_access"),
              "probe\n30\n512\n15360\n0\n0\n");
  }
  EXPECT_FALSE(sysfs::exists("c2port/c2port0"));
  EXPECT_EQ(take_log(),
            (Log{"info c2port0: C2 port probe added",
                 "info c2port0: probe flash has 30 blocks x 512 bytes (15360 bytes total)",
                 "info c2port0: C2 port probe removed"}));
}

TEST(C2Registration, PortsKeepTheirOwnNamesSizesAndDevices) {
  const C2Rig rig;
  const std::string long_name(40, 'n');
  std::optional<C2Port> first(std::in_place, rig);
  std::optional<C2Port> second(
      std::in_place, rig,
      c2board_config{
          .name = long_name.c_str(), .io = kBoard.io, .block_size = 0xffff, .blocks = 0xffff});
  EXPECT_EQ(sysfs::size("c2port/c2port0/flash_data"), 15360U);
  // 65535 x 65535 is 4294836225, which fits in 32 unsigned bits but not in a signed int, so the
  // size must be computed and printed as unsigned.
  EXPECT_EQ(sysfs::size("c2port/c2port1/flash_data"), 4294836225U);
  EXPECT_EQ(sysfs::read("c2port/c2port1/flash_size"), "4294836225\n");
  EXPECT_EQ(sysfs::read("c2port/c2port1/name"), std::string(31, 'n') + "\n");
  second.reset();
  EXPECT_TRUE(sysfs::exists("c2port/c2port0"));
  EXPECT_FALSE(sysfs::exists("c2port/c2port1"));
}

TEST(C2Registration, HasTwoThousandAndFortyEightNumbersAndReusesTheLowest) {
  const C2Rig rig;
  std::list<C2Port> ports;
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(ports.emplace_back(rig).error(), 0);
  EXPECT_EQ(C2Port(rig).error(), -ENOSPC);
  // These two ports held numbers 2047 and 0. The next port must take 0, the lower of them, so
  // c2port2047 stays absent.
  ports.pop_back();
  ports.pop_front();
  ports.emplace_back(rig);
  EXPECT_TRUE(sysfs::exists("c2port/c2port0"));
  EXPECT_FALSE(sysfs::exists("c2port/c2port2047"));
}

TEST(C2Registration, RefusesIncompleteHooks) {
  const C2Rig rig;
  for (const auto omission : {C2BOARD_NO_ACCESS, C2BOARD_NO_C2D_DIR, C2BOARD_NO_C2D_GET,
                              C2BOARD_NO_C2D_SET, C2BOARD_NO_C2CK_SET, C2BOARD_NO_OPS}) {
    // A fresh copy of the working board is spoiled in one way per pass, so a refusal can be put
    // down to that omission.
    c2board_config config = kBoard;
    config.omission = omission;
    const C2Port port(rig, config);
    EXPECT_EQ(port.error(), -EINVAL);
    EXPECT_FALSE(sysfs::exists("c2port/c2port0"));
  }
  EXPECT_EQ(take_log(), Log{});
}

TEST(C2Registration, APortWorksFromTheMomentItAppears) {
  const C2Rig rig;
  std::string seen;
  // Called from inside the constructor of port, while the device is being announced, so its files
  // have to work before registration has returned.
  const sysfs::Watch watch([&](sysfs::Event event, const std::string&) {
    if (event != sysfs::Event::kAdded) return;
    store("access", "1");
    seen = show("name") + show("flash_size") + show("dev_id");
  });
  const C2Port port(rig);
  EXPECT_EQ(seen, "probe\n15360\n139\n");
  EXPECT_TRUE(rig.target.connected);
}

TEST(C2Registration, ANumberIsNotReusedWhileItsDeviceExists) {
  const C2Rig rig;
  std::optional<C2Port> newcomer;
  {
    // Declared before leaver, the watch outlives it and sees it go. Number 0 is still taken at
    // that moment, so the newcomer must get 1.
    const sysfs::Watch watch([&](sysfs::Event event, const std::string&) {
      if (event == sysfs::Event::kLeaving) newcomer.emplace(rig);
    });
    const C2Port leaver(rig);
  }
  EXPECT_EQ(newcomer.value().error(), 0);
  EXPECT_TRUE(sysfs::exists("c2port/c2port1"));
}

TEST(C2Registration, CleansUpAfterEachFailedAllocation) {
  {
    const host::FailingAllocation failing(1);
    take_log();
    EXPECT_EQ(host::Module("core").error(), -ENOMEM);
    EXPECT_EQ(take_log(), (Log{"info: c2port: Silicon Labs C2 port support v. 0.51.0",
                               "error: c2port: failed to allocate class"}));
  }
  const C2Rig rig;
  int failures = 0;
  // Fails the first allocation, then the second, until a round ends with none failed. Rounds 1 to
  // 4 return -ENOMEM and leave no device, round 5 succeeds, so failures ends at 4; another
  // allocation in the registration path would change that count.
  for (;; ++failures) {
    const host::FailingAllocation failing(failures + 1);
    const C2Port port(rig);
    ASSERT_EQ(port.error(), failing.fired() ? -ENOMEM : 0);
    ASSERT_EQ(sysfs::exists("c2port/c2port0"), !failing.fired());
    if (!failing.fired()) break;
  }
  EXPECT_EQ(failures, 4);
}

}  // namespace
