#pragma once

#include <glibmm/datetime.h>

#include <functional>
#include <optional>

#include "auto-theme/appearance.h"
#include "auto-theme/desktop.h"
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
  AutoTheme(Desktop desktop, Clock clock);

  /// Applies the right theme now, and again every minute and whenever the clock is set or the
  /// settings or the position change.
  void start();

 private:
  void on_minute();
  void on_settings_changed();
  void recheck();
  NightWindow night_window(const Glib::DateTime& now);
  bool update_sun_hours(const Glib::DateTime& now);

  /// Starts or stops asking for the position, as the user's location switch says.
  void update_location();
  void on_position(Position position);

  Clock clock_;
  Settings settings_;
  Appearance appearance_;
  const char* location_key_;
  Settings location_settings_;  ///< Null if the schema is missing: the position is not asked for.
  SunSchedule sun_;
  std::optional<WallClockSource> timer_;
  std::optional<PositionRequest> request_;
  sigc::connection pending_recheck_;
};

}  // namespace tirel::auto_theme
