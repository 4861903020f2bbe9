#pragma once

#include <glibmm/datetime.h>

#include <functional>
#include <memory>
#include <optional>

#include "auto-theme/appearance.h"
#include "auto-theme/desktop.h"
#include "auto-theme/name_watch.h"
#include "auto-theme/position_request.h"
#include "auto-theme/schedule.h"
#include "auto-theme/settings.h"
#include "auto-theme/wall_clock_source.h"

namespace tirel::auto_theme {

/// Keeps the desktop on the day theme or the night theme, from the default main context.
class AutoTheme : public sigc::trackable {
 public:
  /// Tells the local time.
  using Clock = std::function<Glib::DateTime()>;

  /// Throws Gio::Error if a settings schema that it cannot do without is not installed.
  AutoTheme(Desktop desktop, Clock clock, RequestPosition request_position);

  /// The id of the settings schema and of the desktop entry, by which GeoClue knows the program.
  static constexpr char kId[] = "com.tirel.desktop.auto-theme";

  /// Applies the right theme now, and again every minute and whenever the clock is set or the
  /// settings or the position change. While the location switch is on it asks for the position,
  /// again whenever GeoClue has started anew, and an hour after a request failed.
  void start();

 private:
  void on_minute();
  void on_settings_changed();
  void recheck();
  NightWindow night_window(const Glib::DateTime& now);
  bool update_sun_hours(const Glib::DateTime& now);

  /// Starts or stops asking for the position, as the user's location switch says.
  void update_location();
  /// Whether the switch is on and no request is under way with the GeoClue that runs.
  [[nodiscard]] bool needs_request() const;
  void request_location();
  void retry_location(const Glib::DateTime& now);
  void on_geoclue_vanished();
  void on_position(Position position);

  Clock clock_;
  RequestPosition request_position_;
  Settings settings_;
  Appearance appearance_;
  const char* location_key_;
  Settings location_settings_;  ///< Null if the schema is missing: the position is not asked for.
  SunSchedule sun_;
  std::optional<WallClockSource> timer_;
  std::unique_ptr<PositionRequest> request_;
  gint64 requested_at_ = 0;  ///< Unix seconds.
  /// Until GeoClue has been seen, its absence only means that a request is starting it.
  bool geoclue_seen_ = false;
  /// The request belongs to a GeoClue that has gone. It is kept until it is replaced: ending it
  /// stops its client, and that call would start GeoClue again.
  bool request_orphaned_ = false;
  std::optional<NameWatch> geoclue_;
  sigc::connection pending_recheck_;
};

}  // namespace tirel::auto_theme
