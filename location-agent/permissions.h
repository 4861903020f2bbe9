#pragma once

#include <giomm/settings.h>

#include "location-agent/accuracy.h"

namespace ag {

/// The id of the application and of its settings schema, and its name to GeoClue.
inline constexpr char kApplicationId[] = "com.tirel.desktop.agent-geoclue2";

/// What the user has decided, kept in the agent's settings: the location switch and the answer
/// last given to each application.
class Permissions : public sigc::trackable {
 public:
  /// Throws Gio::Error if the settings schema is not installed.
  Permissions();

  /// Exact while location is switched on, none while it is off.
  [[nodiscard]] Accuracy max_accuracy_level() const;
  sigc::signal<void()>& signal_max_accuracy_level_changed() { return level_changed_; }

  /// Whether the user allowed the application `level` or a finer one. A refusal is not final.
  [[nodiscard]] bool allows(const Glib::ustring& desktop_id, Accuracy level) const;

  /// Replaces the application's answer, leaving all other entries as they are.
  void remember_app(const Glib::ustring& desktop_id, bool authorized, Accuracy level);

 private:
  Glib::RefPtr<Gio::Settings> settings_;
  sigc::signal<void()> level_changed_;
};

}  // namespace ag
