#pragma once

#include <giomm/appinfo.h>
#include <gtkmm/application.h>

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  void reply(const Request& request, bool authorized) const;

  Permissions permissions_;
  Bus bus_;
  guint watch_ = 0;
  std::optional<GeoClue2Agent> object_;
  /// One for each open question. They are modal, so the latest must be answered first.
  std::list<widgets::Geoclue2Dialog> dialogs_;
  /// For each desktop id that a question is open about, the later requests, which take its answer.
  /// An application can make any number of clients: this keeps it to one question at a time. Keyed
  /// by bytes, as ids that collate alike are different applications.
  std::map<std::string, std::vector<Request>> waiting_;
  bool failed_ = false;
};

}  // namespace ag
