#pragma once

#include <giomm/appinfo.h>
#include <gtkmm/application.h>

#include <list>
#include <optional>

#include "location-agent/agent_object.h"
#include "location-agent/dialog.h"
#include "location-agent/geoclue.h"
#include "location-agent/permissions.h"

namespace ag {

/// The application: stays registered with GeoClue and decides its requests. One runs in a session.
class Agent : public Gtk::Application {
 public:
  /// Throws Glib::Error if the settings schema is not installed.
  static Glib::RefPtr<Agent> create();

  /// Whether run() ended because the agent could not go on.
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  Agent();

  void on_startup() override;
  void on_activate() override;
  void leave_bus();

  /// GeoClue has started, or started again and forgotten its agents.
  void on_name();

  void authorize_app(const Request& request);
  void ask_user(const Request& request, const Glib::RefPtr<Gio::AppInfo>& app,
                const std::optional<GeoClue2Client>& client);
  void conclude(const Request& request, const std::optional<GeoClue2Client>& client,
                bool authorized);

  Permissions permissions_;
  Bus bus_;
  guint watch_ = 0;
  std::optional<GeoClue2Agent> object_;
  /// One for each open question. They are modal, so the latest must be answered first.
  std::list<widgets::Geoclue2Dialog> dialogs_;
  bool failed_ = false;
};

}  // namespace ag
