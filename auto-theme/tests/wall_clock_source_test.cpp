#include "auto-theme/wall_clock_source.h"

#include <glibmm/fileutils.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>

#include "auto-theme/tests/main_loop.h"

namespace tirel::auto_theme {
namespace {

using enum WallClockSource::CancelOnSet;

/// What the kernel says about the process's timer descriptors.
std::string timer_descriptors() {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    const std::string info = Glib::file_get_contents(entry.path());
    if (info.contains("clockid:")) found += info;
  }
  return found;
}

class WallClockSourceTest : public testing::Test {
 protected:
  void arm(const Glib::DateTime& from, int seconds, WallClockSource::CancelOnSet cancel_on_set) {
    source_.emplace(from, from.add_seconds(seconds), cancel_on_set, [this] { ++calls_; });
  }

  void arm_without_descriptor(int seconds, WallClockSource::CancelOnSet cancel_on_set) {
    run_pending();  // The main context needs a descriptor of its own.
    rlimit usual{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &usual), 0);
    const rlimit none{.rlim_cur = 0, .rlim_max = usual.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    arm(now_, seconds, cancel_on_set);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
    ASSERT_EQ(timer_descriptors(), "");
  }

  bool fires() {
    return run_until([this] { return calls_ > 0; });
  }

  [[nodiscard]] gint64 seconds_passed() const {
    return Glib::DateTime::create_now_utc().to_unix() - now_.to_unix();
  }

  Glib::DateTime now_ = Glib::DateTime::create_now_utc();
  std::optional<WallClockSource> source_;
  int calls_ = 0;
};

TEST_F(WallClockSourceTest, FiresOnceAndNotEarly) {
  arm(now_, 1, kNo);
  ASSERT_TRUE(fires());
  EXPECT_GE(seconds_passed(), 1);
  run_pending();
  EXPECT_EQ(calls_, 1);
}

TEST_F(WallClockSourceTest, AsksTheKernelToReportChangesOfTheClock) {
  arm(now_, 3600, kYes);
  EXPECT_TRUE(timer_descriptors().contains("clockid: 0\nticks: 0\nsettime flags: 03\n"));
  run_pending();
  EXPECT_EQ(calls_, 0);
  source_.reset();
  EXPECT_EQ(timer_descriptors(), "");
}

TEST_F(WallClockSourceTest, FiresAtOnceIfTheClockHasGoneBack) {
  arm(now_.add_hours(1), 60, kYes);
  run_pending();
  EXPECT_EQ(calls_, 1);
}

TEST_F(WallClockSourceTest, IsSilentOnceDestroyed) {
  arm(now_, -1, kNo);
  source_.reset();
  run_pending();
  EXPECT_EQ(calls_, 0);
}

TEST_F(WallClockSourceTest, WithoutADescriptorPollsUntilTheExpiry) {
  arm_without_descriptor(3, kNo);
  ASSERT_TRUE(fires());
  EXPECT_GE(seconds_passed(), 3);
}

TEST_F(WallClockSourceTest, WithoutADescriptorAssumesThatTheClockWasSet) {
  arm_without_descriptor(3600, kYes);
  EXPECT_TRUE(fires());
}

}  // namespace
}  // namespace tirel::auto_theme
