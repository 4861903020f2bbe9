#include "auto-theme/auto_theme.h"

#include <giomm/init.h>
#include <giomm/settingsschema.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "auto-theme/tests/main_loop.h"

namespace tirel::auto_theme {
namespace {

/// Stands in for GeoClue, which gives no position and may fail at once.
class StandInRequest : public PositionRequest {
 public:
  StandInRequest(bool fails, int& live) : fails_(fails), live_(++live) {}
  ~StandInRequest() override { --live_; }
  [[nodiscard]] bool failed() const override { return fails_; }

 private:
  bool fails_;
  int& live_;
};

/// The switcher over the installed schemas, with settings in memory and a clock that the test
/// turns. That clock is in the past, so the minute timer is due at every turn of the main loop.
class AutoThemeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Glib::setenv("GSETTINGS_BACKEND", "memory");
    Gio::init();
    open_settings("org.gnome.system.location")->set_boolean("enabled", false);
  }

  void SetUp() override {
    for (const Settings& settings : {own_, interface_}) {
      for (const auto& key : settings->property_settings_schema().get_value()->list_keys()) {
        settings->reset(key);
      }
    }
    own_->set_boolean("enabled", true);
    own_->set_string("day-theme", "Day");
    own_->set_string("night-theme", "Night");
    theme_.start();
  }

  std::string theme_at(int hour, int minute) {
    now_ = Glib::DateTime::create_utc(2020, 6, 21, hour, minute, 0);
    run_pending();
    return interface_->get_string("gtk-theme");
  }

  /// Turns the clock to `minutes` after noon, and tells how many requests have been made by then.
  int requests_at(int minutes) {
    now_ = Glib::DateTime::create_utc(2020, 6, 21, 12, 0, 0).add_minutes(minutes);
    run_pending();
    return requests_;
  }

  void store_position(double latitude, double longitude) {
    own_->set_value("last-coordinates",
                    Glib::Variant<std::tuple<double, double>>::create({latitude, longitude}));
  }

  Settings own_ = open_settings("com.tirel.desktop.auto-theme");
  Settings interface_ = open_settings("org.gnome.desktop.interface");
  Glib::DateTime now_ = Glib::DateTime::create_utc(2020, 6, 21, 12, 0, 0);
  int requests_ = 0;
  int live_requests_ = 0;
  bool requests_fail_ = true;
  AutoTheme theme_{Desktop::kGnome, [this] { return now_; },
                   [this](auto&& /*on_position*/) {
                     ++requests_;
                     return std::make_unique<StandInRequest>(requests_fail_, live_requests_);
                   }};
};

TEST_F(AutoThemeTest, FollowsTheManualHoursWhileTheSunsAreUnknown) {
  for (const double latitude : {91.0, double{NAN}, 80.0}) {
    store_position(latitude, 0);
    EXPECT_EQ(theme_at(20, 0), "Day");
    EXPECT_EQ(theme_at(20, 1), "Night");
    EXPECT_EQ(theme_at(6, 0), "Night");
    EXPECT_EQ(theme_at(6, 1), "Day");
  }
}

TEST_F(AutoThemeTest, FollowsTheSunUnlessToldOtherwise) {
  store_position(51.5, -0.1);  // The sun is up from 03:43 to 20:21.
  EXPECT_EQ(theme_at(20, 18), "Day");
  EXPECT_EQ(theme_at(20, 24), "Night");
  EXPECT_EQ(theme_at(3, 40), "Night");
  EXPECT_EQ(theme_at(3, 46), "Day");

  own_->set_boolean("schedule-automatic", false);
  EXPECT_EQ(theme_at(3, 46), "Night");
}

TEST_F(AutoThemeTest, LeavesTheThemeInPlaceWhenDisabled) {
  ASSERT_EQ(theme_at(23, 0), "Night");
  own_->set_boolean("enabled", false);
  EXPECT_EQ(theme_at(12, 0), "Night");
}

TEST_F(AutoThemeTest, ChangesTheColourSchemeOnlyWithTheTheme) {
  ASSERT_EQ(theme_at(12, 0), "Day");
  EXPECT_EQ(interface_->get_string("color-scheme"), "prefer-light");
  interface_->set_string("color-scheme", "default");
  theme_at(13, 0);
  EXPECT_EQ(interface_->get_string("color-scheme"), "default");
  theme_at(23, 0);
  EXPECT_EQ(interface_->get_string("color-scheme"), "prefer-dark");
}

TEST_F(AutoThemeTest, AsksAgainAnHourAfterARequestFailed) {
  const Settings location = open_settings("org.gnome.system.location");
  location->set_boolean("enabled", true);
  ASSERT_TRUE(run_until([this] { return requests_ == 1; }));
  EXPECT_EQ(requests_at(59), 1);
  EXPECT_EQ(requests_at(60), 2);
  requests_fail_ = false;
  EXPECT_EQ(requests_at(119), 2);
  EXPECT_EQ(requests_at(120), 3);
  // One that works is left to GeoClue, which gives a position each hour.
  EXPECT_EQ(requests_at(24 * 60), 3);

  location->set_boolean("enabled", false);
  ASSERT_TRUE(run_until([this] { return live_requests_ == 0; }));
  requests_fail_ = true;
  location->set_boolean("enabled", true);
  ASSERT_TRUE(run_until([this] { return requests_ == 4; }));
  EXPECT_EQ(requests_at(24 * 60 + 59), 4);
  // A clock set back is no reason to wait longer.
  EXPECT_EQ(requests_at(-60), 5);
  location->set_boolean("enabled", false);
  ASSERT_TRUE(run_until([this] { return live_requests_ == 0; }));
}

}  // namespace
}  // namespace tirel::auto_theme
