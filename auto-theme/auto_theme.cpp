/*
 * Decides between the day and the night theme and applies the choice, while a position request
 * feeds the sun hours. recheck() is the one path to the desktop: the minute timer, a settings
 * change and a timeout after a new position lead to it. Positions reach it through the stored
 * `last-coordinates`, so the last one outlives a restart. The request side shares `request_`,
 * `request_orphaned_` and `requested_at_`, from which needs_request() and retry_location() judge
 * whether and when to ask again.
 */
#include "auto-theme/auto_theme.h"

#include <glibmm/main.h>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace tirel::auto_theme {
namespace {

constexpr char kLastCoordinates[] = "last-coordinates";
constexpr unsigned kRecheckDelaySeconds = 5;
constexpr gint64 kRetrySeconds = 3600;

using Coordinates = Glib::Variant<std::tuple<double, double>>;

struct LocationSwitch {
  const char* schema;
  const char* key;
};

LocationSwitch location_switch(Desktop desktop) {
  if (desktop == Desktop::kGnome) return {.schema = "org.gnome.system.location", .key = "enabled"};
  return {.schema = "com.tirel.desktop.agent-geoclue2", .key = "location-enabled"};
}

}  // namespace

AutoTheme::AutoTheme(Desktop desktop, Clock clock, RequestPosition request_position)
    : clock_(std::move(clock)),
      request_position_(std::move(request_position)),
      settings_(open_settings(kId)),
      appearance_(desktop),
      location_key_(location_switch(desktop).key),
      location_settings_(open_optional_settings(location_switch(desktop).schema)) {}

void AutoTheme::start() {
  // With the location switch on, this already makes the first request: `requested_at_` is still 0,
  // which is far more than an hour ago. update_location() below then asks again only if that one
  // has failed.
  on_minute();
  settings_->signal_changed().connect(
      sigc::hide(sigc::mem_fun(*this, &AutoTheme::on_settings_changed)));
  if (!location_settings_) return;
  location_settings_->signal_changed(location_key_)
      .connect(sigc::hide(sigc::mem_fun(*this, &AutoTheme::update_location)));
  update_location();
  geoclue_.emplace(
      "org.freedesktop.GeoClue2",
      [this] {
        geoclue_seen_ = true;
        if (needs_request()) request_location();
      },
      [this] { on_geoclue_vanished(); });
}

void AutoTheme::on_minute() {
  recheck();
  const Glib::DateTime now = clock_();
  retry_location(now);
  timer_.emplace(now, now.add_minutes(1), WallClockSource::CancelOnSet::kYes,
                 [this] { on_minute(); });
}

void AutoTheme::on_settings_changed() {
  g_debug("settings changed");
  recheck();
}

void AutoTheme::recheck() {
  if (!settings_->get_boolean("enabled")) {
    g_debug("night mode disabled, do nothing");
    return;
  }
  const Glib::DateTime now = clock_();
  const NightWindow window = night_window(now);
  const double hour = fractional_hour(now);
  g_debug("fractional day = %.3f, limits = %.3f->%.3f", hour, window.from, window.to);

  const bool night = window.contains(hour);
  g_debug(night ? "night mode on, using night theme" : "not time for night mode, using day theme");
  appearance_.apply(settings_->get_string(night ? "night-theme" : "day-theme"), night);
}

NightWindow AutoTheme::night_window(const Glib::DateTime& now) {
  if (settings_->get_boolean("schedule-automatic")) {
    update_sun_hours(now);
    if (const std::optional<NightWindow> night = sun_.night()) return *night;
  }
  // Also reached in automatic mode while no usable sun hours are known, so the theme still
  // changes, at the manual hours.
  return {.from = settings_->get_double("schedule-from"),
          .to = settings_->get_double("schedule-to")};
}

bool AutoTheme::update_sun_hours(const Glib::DateTime& now) {
  Coordinates stored;
  settings_->get_value(kLastCoordinates, stored);
  return sun_.update(now, std::make_from_tuple<Position>(stored.get()));
}

void AutoTheme::update_location() {
  if (!location_settings_->get_boolean(location_key_)) {
    request_.reset();
  } else if (needs_request()) {
    request_location();
  }
}

bool AutoTheme::needs_request() const {
  // The null check matters, as the minute timer comes here even without a location schema.
  return location_settings_ && location_settings_->get_boolean(location_key_) &&
         (!request_ || request_->failed() || request_orphaned_);
}

void AutoTheme::request_location() {
  requested_at_ = clock_().to_unix();
  request_ = request_position_([this](Position position) { on_position(position); });
  request_orphaned_ = false;
}

// Rides on the minute timer, which the decision needs anyway. A clock that was set back counts
// as time gone by, so that it does not put the next request off.
void AutoTheme::retry_location(const Glib::DateTime& now) {
  // A request that failed at 12:00 is retried at 13:00, or when the clock is set back to 11:00:
  // the absolute value of -3600 reaches the limit too.
  if (needs_request() && std::abs(now.to_unix() - requested_at_) >= kRetrySeconds) {
    request_location();
  }
}

// Whoever starts GeoClue again brings a new request; if nobody does, it is retried as a failed one
// would be.
void AutoTheme::on_geoclue_vanished() {
  if (!geoclue_seen_ || !request_ || request_orphaned_) return;
  g_debug("GeoClue has gone, and with it the request");
  request_orphaned_ = true;
  // The hour counts from the loss. The request itself may be days old, and its time would make the
  // retry due within a minute.
  requested_at_ = clock_().to_unix();
}

void AutoTheme::on_position(Position position) {
  const auto [latitude, longitude] = position;
  g_debug("got geoclue latitude %f, longitude %f", latitude, longitude);
  // NaN fails both comparisons, so it is dropped here as well and does not overwrite the stored
  // position.
  const bool on_earth = std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
  if (!on_earth) return;

  update_setting(settings_, kLastCoordinates, Coordinates::create({latitude, longitude}));
  if (!update_sun_hours(clock_())) return;
  // A newer position replaces the recheck that is pending, so a burst ends in a single one. The
  // bound `false` makes the timeout fire once.
  pending_recheck_.disconnect();
  pending_recheck_ = Glib::signal_timeout().connect_seconds(
      sigc::bind_return(sigc::mem_fun(*this, &AutoTheme::recheck), false), kRecheckDelaySeconds);
}

}  // namespace tirel::auto_theme
