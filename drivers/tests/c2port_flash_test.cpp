/*
 * Tests flash programming from the user's side: requests go through sysfs files to the core and
 * the board driver, and a modelled target answers. Programmer supplies a port with both switches
 * on. The operations in kOperations are run in turn against a target that is switched off, slow,
 * silent or refusing, and expect_outcome checks the result together with the log. Other tests
 * cover a whole image, the limits of a transfer and concurrent users.
 */
#include <algorithm>
#include <random>
#include <thread>

#include "drivers/tests/c2_rig.h"

namespace {

ssize_t read_flash(loff_t offset, std::span<std::uint8_t> bytes) {
  return sysfs::read_at(path_of("flash_data"), offset, bytes);
}

ssize_t write_flash(loff_t offset, std::span<const std::uint8_t> bytes) {
  return sysfs::write_at(path_of("flash_data"), offset, bytes);
}

/// A port with its lines on and flash programming enabled.
struct Programmer : C2Rig {
  explicit Programmer(const c2board_config& config = kBoard) : port(*this, config) {
    EXPECT_EQ(store("access", "1\n"), 2);
    EXPECT_EQ(store("flash_access", "1\n"), 2);
    // Drops what the set-up logged, so that a test sees only its own messages.
    take_log();
  }

  // Being a member of the derived struct, the port is detached before the base's modules and
  // target go away.
  C2Port port;
  models::C2Flash& flash = target.flash;
};

// A failed read shows its error as a number, so it comes back negative, as from the other
// operations.
ssize_t read_number(const std::string& file) { return std::stol(show(file)); }

/// Everything that talks to the target, with its result when all is well.
const struct Operation {
  ssize_t (*run)();
  ssize_t result;
  // Whether the operation is refused while flash_access is off. Enabling is not, since it is what
  // turns that on.
  bool needs_flash;
  // How many times the target may refuse during one run.
  int verdicts;
  std::string complaint;
} kOperations[] = {
    {[] { return read_number("dev_id"); }, 0x8b, false, 0, "cannot read from probe"},
    {[] { return read_number("rev_id"); }, 0x31, false, 0, "cannot read from probe"},
    {[] { return store("flash_access", "1"); }, 1, false, 0,
     "cannot enable probe flash programming"},
    {[] { return store("flash_erase", "now"); }, 3, true, 1, "cannot erase probe flash"},
    {[] {
       Bytes bytes(2);
       return read_flash(0, bytes);
     },
     2, true, 2, "cannot read probe flash"},
    {[] { return write_flash(0, Bytes(2)); }, 2, true, 2, "cannot write probe flash"},
};

/// -EFBIG is the kernel's, which the driver never hears of.
void expect_outcome(const Operation& operation, ssize_t result, ssize_t expected) {
  SCOPED_TRACE(operation.complaint);
  EXPECT_EQ(result, expected);
  const bool complains = expected < 0 && expected != -EFBIG;
  EXPECT_EQ(take_log(), complains ? Log{"error c2port0: " + operation.complaint} : Log{});
}

TEST(C2Flash, AnImageIsErasedWrittenAndReadBack) {
  Programmer rig;
  rig.target.wait_strobes = rig.flash.busy_polls = rig.flash.unready_polls = 1;
  // Starting from zeros exposes an erase that does nothing: the five bytes past the image must
  // turn to 0xff.
  std::ranges::fill(rig.flash.memory, 0);
  Bytes image(kFlashSize - 5);
  std::ranges::generate(image, std::mt19937(4));

  ASSERT_EQ(store("flash_erase", "1"), 1);
  for (std::size_t done = 0; done < image.size();) {
    const ssize_t written = write_flash(done, std::span(image).subspan(done));
    // A write takes at most 128 bytes, so the 15355 bytes go out as 119 full transfers and one of
    // 123.
    ASSERT_EQ(written, std::min<ssize_t>(128, image.size() - done));
    done += written;
  }
  image.resize(kFlashSize, 0xff);
  EXPECT_EQ(Bytes(rig.flash.memory.begin(), rig.flash.memory.begin() + kFlashSize), image);

  Bytes copy;
  Bytes block(100);
  while (const ssize_t length = read_flash(copy.size(), block)) {
    // An error is nonzero too and would keep the loop going; this ends the test instead.
    ASSERT_GT(length, 0);
    copy.insert(copy.end(), block.begin(), block.begin() + length);
  }
  EXPECT_EQ(copy, image);
}

TEST(C2Flash, ATransferEndsWithTheFlashAndWithTheWiresAddresses) {
  // Thirty blocks end at 15360, where reads return 0 and writes -EFBIG; 1L << 32 would pass for 0
  // if cut to 32 bits. With 256 blocks the flash reaches 0x20000, but addresses stop at 0x10000: a
  // transfer from 0xfffe gets 2 bytes, and one starting between the two limits is invalid.
  const struct {
    unsigned short blocks;
    loff_t offset;
    std::size_t count;
    ssize_t read, written;
  } cases[] = {
      {30, 0, 300, 128, 128},          {30, 0, 0, 0, 0},
      {30, kFlashSize - 3, 300, 3, 3}, {30, kFlashSize, 1, 0, -EFBIG},
      {30, kFlashSize, 0, 0, -EFBIG},  {30, 1L << 32, 1, 0, -EFBIG},
      {256, 0xfffe, 300, 2, 2},        {256, 0x10000, 1, -EINVAL, -EINVAL},
      {256, 0x20000, 1, 0, -EFBIG},
  };
  for (const auto& [blocks, offset, count, read, written] : cases) {
    SCOPED_TRACE(offset);
    Programmer rig({.name = "probe", .io = kBoard.io, .block_size = 512, .blocks = blocks});
    // These bytes are zeros, so what was written stands out from erased 0xff. Comparing the whole
    // memory below also catches stray writes.
    Bytes bytes(count);
    expect_outcome(kOperations[5], write_flash(offset, bytes), written);
    expect_outcome(kOperations[4], read_flash(offset, bytes), read);

    Bytes expected(0x10000, 0xff);
    if (written > 0) std::fill_n(expected.begin() + offset, written, 0);
    EXPECT_TRUE(rig.flash.memory == expected);
  }
}

TEST(C2Errors, EachOperationNeedsItsSwitches) {
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.complaint);
    Programmer rig;
    store("access", "0");
    EXPECT_FALSE(rig.target.connected);
    EXPECT_EQ(store("reset", "1"), -EBUSY);
    EXPECT_EQ(operation.run(), -EBUSY);
    // Of the operations refused for want of access, only enabling flash programming logs a
    // complaint.
    EXPECT_EQ(take_log().size(), operation.complaint.contains("enable") ? 1U : 0U);

    store("access", "1");
    // Either file ends flash programming. A reset happens even for "0", as its value does not
    // matter.
    for (const char* flash_off : {"flash_access", "reset"}) {
      store("flash_access", "1");
      EXPECT_EQ(store(flash_off, "0"), 1);
      EXPECT_EQ(show("flash_access"), "0\n");
      EXPECT_EQ(operation.run(), operation.needs_flash ? -EBUSY : operation.result);
    }
    // Just the reset in the loop counts; the one tried without access never reached the target.
    EXPECT_EQ(rig.target.resets, 1);
    EXPECT_EQ(take_log(), Log{});
  }
}

TEST(C2Errors, ASwitchTakesOneNumber) {
  const Programmer rig;
  // flash_access goes first, while access is still on, because without access it would answer
  // -EBUSY.
  for (const char* file : {"flash_access", "access"}) {
    for (const std::string text : {"", "\n", "on", "-", "x1"}) {
      EXPECT_EQ(store(file, text), -EINVAL) << text;
      EXPECT_EQ(show(file), "1\n");
    }
    // A leading number is enough, and any nonzero value means on. 256 would read as off if it were
    // cut to a byte.
    for (const auto& [text, shown] :
         {std::pair{"0", "0\n"}, {"256", "1\n"}, {" 0\n", "0\n"}, {"-2 or so", "1\n"}}) {
      EXPECT_EQ(store(file, text), std::ssize(std::string(text)));
      EXPECT_EQ(show(file), shown) << text;
    }
  }
  EXPECT_EQ(take_log(), Log{});
}

TEST(C2Errors, ASlowTargetIsWaitedForUpToTheLimits) {
  for (const Operation& operation : kOperations) {
    for (const int excess : {0, 1}) {
      for (const int limit : {0, 1, 2}) {
        Programmer rig;
        // The last counts that succeed are 19 strobes, 19 busy polls and 9999 unready polls; one
        // more of any gives -EIO. They are set after the rig is built, so switching on is not
        // slowed.
        if (limit == 0) rig.target.wait_strobes = 19 + excess;
        if (limit == 1) rig.flash.busy_polls = 19 + excess;
        if (limit == 2) rig.flash.unready_polls = 9999 + excess;
        // Slow strobes affect all operations, but slow flash only those that use it.
        const bool fails = excess > 0 && (limit == 0 || operation.needs_flash);
        expect_outcome(operation, operation.run(), fails ? -EIO : operation.result);
      }
    }
  }
}

TEST(C2Errors, ATargetMayFallSilentAfterAnyFrame) {
  for (const Operation& operation : kOperations) {
    Programmer rig;
    rig.target.frames_to_live = 1000;
    ASSERT_EQ(operation.run(), operation.result);
    // A healthy run measures how many frames the operation takes, so that the loop can cut it off
    // after 0, 1 and so on up to one short of the end.
    const int frames = 1000 - *rig.target.frames_to_live;

    for (int frame = 0; frame < frames; ++frame) {
      SCOPED_TRACE(frame);
      rig.target.frames_to_live = frame;
      expect_outcome(operation, operation.run(), -EIO);
      // A failed enabling leaves the switch off; other failures leave it on.
      EXPECT_EQ(show("flash_access"), operation.complaint.contains("enable") ? "0\n" : "1\n");

      // The reset brings the target back but ends flash programming, which must be enabled again.
      store("reset", "1");
      store("flash_access", "1");
      ASSERT_EQ(operation.run(), operation.result);
    }
  }
}

TEST(C2Errors, ARefusalStopsTheOperationAndLeavesTheFlashAlone) {
  for (const Operation& operation : kOperations) {
    for (int accepted = 0; accepted < operation.verdicts; ++accepted) {
      Programmer rig;
      // An erase would leave 0xff here and the write 0, so 0x55 survives only if neither took
      // place.
      rig.flash.memory[0] = 0x55;
      rig.flash.acceptances = accepted;
      // Unlike the -EBUSY of a switch that is off, a refusal by the target is logged.
      expect_outcome(operation, operation.run(), -EBUSY);
      EXPECT_EQ(rig.flash.memory[0], 0x55);
    }
  }
}

// The target faults if frames interleave, or if the clock runs after the lines were switched off.
TEST(C2Flash, UsersOfOnePortTakeTurns) {
  const Programmer rig;
  // Declared after the rig, so the threads are joined before the port is detached.
  std::vector<std::jthread> users;
  for (const Operation& operation : kOperations) {
    users.emplace_back([&] {
      for (int done = 0; done < 50;) {
        const ssize_t result = operation.run();
        // Access is off at this moment. The attempt is not counted, so each user still completes
        // 50 operations.
        if (result == -EBUSY) continue;
        ASSERT_EQ(result, operation.result);
        ++done;
      }
    });
  }
  for (int i = 0; i < 500; ++i) {
    store("access", "0");
    store("access", "1");
    // Turning access off and on again does not clear flash programming.
    EXPECT_EQ(show("flash_access"), "1\n");
  }
}

}  // namespace
