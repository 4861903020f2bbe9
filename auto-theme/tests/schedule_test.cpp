#include "auto-theme/schedule.h"

#include <glibmm/timezone.h>
#include <gtest/gtest.h>

#include <cmath>

#include "auto-theme/desktop.h"

namespace tirel::auto_theme {
namespace {

constexpr Position kLondon{.latitude = 51.5, .longitude = -0.1};
constexpr Position kSvalbard{.latitude = 80, .longitude = 15};

Glib::DateTime noon(int month, int day, const char* zone = "+00") {
  return Glib::DateTime::create(Glib::TimeZone::create(zone), 2025, month, day, 12, 0, 0);
}

TEST(NightWindow, ExcludesItsStartAndIncludesItsEnd) {
  const struct {
    double from, to, hour;
    bool night;
  } cases[] = {
      {22, 6, 22, false}, {22, 6, 23.5, true},  {22, 6, 0, true},      {22, 6, 3, true},
      {22, 6, 6, true},   {22, 6, 6.01, false}, {8, 20, 3, false},     {8, 20, 8, false},
      {8, 20, 12, true},  {8, 20, 20, true},    {8, 20, 21, false},    {7, 7, 3, false},
      {7, 7, 7, false},   {7, 7, 12, false},    {24.5, 3, 0.2, false}, {24.5, 3, 1, true},
  };
  for (const auto& [from, to, hour, night] : cases) {
    EXPECT_EQ((NightWindow{from, to}.contains(hour)), night)
        << from << "->" << to << " at " << hour;
  }
}

TEST(SunSchedule, FollowsOnlyChangesOfMoreThanAMinute) {
  SunSchedule sun;
  EXPECT_TRUE(sun.update(noon(3, 20), kLondon));
  const double sunset = sun.night().value().from;

  EXPECT_FALSE(sun.update(noon(3, 20), {kLondon.latitude, kLondon.longitude - 0.2}));
  EXPECT_EQ(sun.night().value().from, sunset);
  EXPECT_TRUE(sun.update(noon(3, 20), {kLondon.latitude, kLondon.longitude - 0.3}));
  EXPECT_NEAR(sun.night().value().from, sunset + 1.2 / 60, 1e-9);
}

TEST(SunSchedule, KeepsItsHoursThroughPolarDaysAndBadPositions) {
  SunSchedule fresh;
  SunSchedule known;
  ASSERT_TRUE(known.update(noon(3, 20), kLondon));
  const NightWindow before = known.night().value();

  for (const Position position :
       {kSvalbard, {-80, 0}, {90, -180}, {90.0001, 0}, {0, -180.0001}, {NAN, 0}, {0, NAN}}) {
    EXPECT_FALSE(fresh.update(noon(6, 21), position));
    EXPECT_FALSE(known.update(noon(6, 21), position));
  }
  EXPECT_FALSE(fresh.night());
  EXPECT_EQ(known.night().value().from, before.from);
  EXPECT_EQ(known.night().value().to, before.to);
}

TEST(SunSchedule, HasNoNightWhenTheSunRisesBeforeMidnight) {
  SunSchedule sun;
  ASSERT_TRUE(sun.update(noon(3, 20), {.latitude = 0, .longitude = 120}));
  EXPECT_FALSE(sun.night());
}

TEST(SunSchedule, NightLastsUntilDawnBeyondTheDateLine) {
  SunSchedule sun;
  ASSERT_TRUE(sun.update(noon(3, 20, "+13"), {.latitude = -13.8, .longitude = -171.8}));
  const NightWindow apia = sun.night().value();
  EXPECT_TRUE(apia.contains(22));
  EXPECT_TRUE(apia.contains(3));
  EXPECT_FALSE(apia.contains(12));
}

TEST(Sun, AcceptsTheEndsOfTheRangesAndNothingBeyond) {
  EXPECT_TRUE(get_sunrise_sunset(noon(6, 21), {90, -180}));
  EXPECT_FALSE(get_sunrise_sunset(noon(6, 21), {90.0001, 0}));
  EXPECT_FALSE(get_sunrise_sunset(noon(6, 21), {0, NAN}));
}

TEST(Desktop, IsNamedByTheEndOfTheVariable) {
  EXPECT_EQ(parse_desktop("tirel:gnome"), Desktop::kGnome);
  EXPECT_EQ(parse_desktop("GNOME:Xfce"), Desktop::kXfce);
  EXPECT_EQ(parse_desktop("GNOME:Budgie"), Desktop::kOther);
  EXPECT_EQ(parse_desktop(""), Desktop::kOther);
}

}  // namespace
}  // namespace tirel::auto_theme
