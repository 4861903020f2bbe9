/*
 * Decides GeoClue's requests for the location, asking the user where the stored permissions do not
 * settle them. Each time GeoClue appears on the bus, `on_name` exports a new agent object and
 * registers it. A request then goes through `authorize_app`, which answers it, queues it behind an
 * open question, or fetches a client and opens a dialog through `ask_user`. The response ends in
 * `conclude`, which stores the decision, replies, and deals with the queue in `waiting_`.
 */
#include "location-agent/agent.h"

#include <giomm/dbuswatchname.h>
#include <giomm/desktopappinfo.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <utility>

#include "location-agent/log.h"

namespace ag {

Glib::RefPtr<Agent> Agent::create() { return Glib::RefPtr<Agent>(new Agent); }

Agent::Agent() : Gtk::Application(kApplicationId) {
  signal_shutdown().connect(sigc::mem_fun(*this, &Agent::leave_bus));
}

void Agent::on_startup() {
  Gtk::Application::on_startup();
  bus_ = connect_to_geoclue();
  if (!bus_) return;
  watch_ = Gio::DBus::watch_name(
      bus_, kGeoClueName, [this](auto&&...) { on_name(); }, /*name_vanished_slot=*/{},
      Gio::DBus::BUS_NAME_WATCHER_FLAGS_AUTO_START);
}

// The dialogs are not added to the application as windows, so only this hold keeps it running.
void Agent::on_activate() { hold(); }

void Agent::leave_bus() {
  if (watch_ != 0) Gio::DBus::unwatch_name(watch_);
  object_.reset();
}

void Agent::on_name() {
  // A path can carry an interface only once per connection, so the former object has to be gone
  // before the new one is exported.
  object_.reset();
  log(G_LOG_LEVEL_DEBUG, "Adding agent…");
  try {
    object_.emplace(bus_, permissions_, [this](const Request& request) { authorize_app(request); });
  } catch (const Glib::Error& error) {
    log(G_LOG_LEVEL_CRITICAL, "Error while registering the agent: " + error.what());
    failed_ = true;
    quit();
    return;
  }
  // Comes after the export, because GeoClue reads the object's property while it handles this
  // call.
  register_with_geoclue(bus_);
}

void Agent::authorize_app(const Request& request) {
  log(G_LOG_LEVEL_DEBUG,
      Glib::ustring::sprintf("Request for '%s' at level '%u'", request.desktop_id,
                             std::to_underlying(request.level)));

  const auto app = Gio::DesktopAppInfo::create(request.desktop_id + ".desktop");
  if (!app) {
    log(G_LOG_LEVEL_DEBUG, "Rejecting for invalid desktop file");
    request.reply(false);
  } else if (permissions_.allows(request.desktop_id, request.level)) {
    request.reply(true);
  } else if (const auto open = waiting_.find(request.desktop_id.raw()); open != waiting_.end()) {
    log(G_LOG_LEVEL_DEBUG, "Waiting for the answer to the question already asked");
    open->second.push_back(request);
  } else {
    // The empty entry marks the question as open. It must exist before the asynchronous call, so
    // that a request arriving before the dialog is shown gets queued instead of asking again.
    waiting_.try_emplace(request.desktop_id.raw());
    get_geoclue2_client(
        bus_, [this, request, app](const auto& client) { ask_user(request, app, client); });
  }
}

void Agent::ask_user(const Request& request, const Glib::RefPtr<Gio::AppInfo>& app,
                     const std::optional<GeoClue2Client>& client) {
  log(G_LOG_LEVEL_DEBUG, "Starting client…");
  // Runs while the question is open; `conclude` stops it. Without a client the user is asked all
  // the same.
  if (client) client->start();

  const Glib::ustring name = app->get_display_name();
  const auto dialog = dialogs_.emplace(
      dialogs_.end(), Glib::Markup::escape_text(accuracy_to_string(name, request.level)), name,
      app->get_icon());
  dialog->signal_response().connect([this, request, client, dialog](int response) {
    // Events that are already queued could answer a second time.
    if (!dialog->get_visible()) return;
    dialog->hide();
    // The dialog is still emitting its signal here, so its destruction waits for the main loop.
    // The iterator stays valid meanwhile, whatever other dialogs the list gains or loses.
    Glib::signal_idle().connect_once([this, dialog] { dialogs_.erase(dialog); });

    conclude(request, client, response == Gtk::RESPONSE_YES);
  });
  dialog->show_all();
}

void Agent::conclude(const Request& request, const std::optional<GeoClue2Client>& client,
                     bool authorized) {
  // Must precede the loop below, where `authorize_app` consults the stored permissions again.
  permissions_.remember_app(request.desktop_id, authorized, request.level);
  log(G_LOG_LEVEL_DEBUG, "Stopping client…");
  if (client) client->stop();
  reply(request, authorized);

  // The answer covers the same level and coarser ones; a finer one is a question of its own, which
  // the first of them asks and the others wait for.
  std::vector<Request> later;
  // Taking the entry out closes the question; otherwise `authorize_app` would queue the finer
  // requests behind it again. Say kCity (4) was asked and levels 1, 8 and 6 wait: 1 gets this
  // answer, 8 opens a new question unless it is already allowed, and 6 then waits for that one.
  if (auto open = waiting_.extract(request.desktop_id.raw())) later = std::move(open.mapped());
  for (const Request& waiting : later) {
    if (std::to_underlying(waiting.level) <= std::to_underlying(request.level)) {
      reply(waiting, authorized);
    } else {
      authorize_app(waiting);
    }
  }
}

void Agent::reply(const Request& request, bool authorized) const {
  // GeoClue looks at the location switch before it asks, and not again after the answer.
  request.reply(authorized && permissions_.max_accuracy_level() != Accuracy::kNone);
}

}  // namespace ag
