/*
 * Makes the D-Bus calls to GeoClue: connecting to the system bus, registering the agent, and
 * obtaining and driving a client. Calls to the manager are asynchronous and finish in the main
 * loop, while those on a client block until answered or timed out. D-Bus errors do not leave these
 * functions: nearly all are logged, and callers see at most a null bus or an empty client.
 */
#include "location-agent/geoclue.h"

#include <tuple>

#include "location-agent/log.h"
#include "location-agent/permissions.h"

namespace ag {
namespace {

constexpr char kManagerPath[] = "/org/freedesktop/GeoClue2/Manager";
constexpr char kManagerInterface[] = "org.freedesktop.GeoClue2.Manager";
constexpr char kClientInterface[] = "org.freedesktop.GeoClue2.Client";

using Text = Glib::Variant<Glib::ustring>;

std::optional<GeoClue2Client> finish_get_client(const Bus& bus,
                                                const Glib::RefPtr<Gio::AsyncResult>& result) {
  try {
    Text path;
    // The path is the reply's only child; the type "(o)" demanded in `get_geoclue2_client` makes
    // GIO turn any other reply into an error, which is caught below.
    bus->call_finish(result).get_child(path);
    GeoClue2Client client(bus, path.get());
    // GeoClue wants the desktop ID before Start, so it is set before the client is handed out.
    client.set_desktop_id(kApplicationId);
    return client;
  } catch (const Glib::Error& error) {
    log(G_LOG_LEVEL_WARNING, "Unable to get Private Client proxy: " + error.what());
    return std::nullopt;
  }
}

}  // namespace

// The standard Set method takes interface, property name and value. The value must travel as a
// variant, hence VariantBase as the third type, where a plain string would give the wrong
// signature.
void GeoClue2Client::set_desktop_id(const Glib::ustring& id) const {
  using Arguments = Glib::Variant<std::tuple<Glib::ustring, Glib::ustring, Glib::VariantBase>>;
  try {
    bus_->call_sync(path_, "org.freedesktop.DBus.Properties", "Set",
                    Arguments::create({kClientInterface, "DesktopId", Text::create(id)}),
                    kGeoClueName);
  } catch (const Glib::Error&) {
    // If this matters, starting the client fails and says so.
  }
}

void GeoClue2Client::start() const { call("Start", "Could not start client: "); }

void GeoClue2Client::stop() const { call("Stop", "Could not stop client: "); }

// A failure is logged and not reported to the caller, so `Agent::ask_user` goes on to its dialog
// and `Agent::conclude` to its reply.
void GeoClue2Client::call(const char* method, const char* failure) const {
  try {
    bus_->call_sync(path_, kClientInterface, method, {}, kGeoClueName);
  } catch (const Glib::Error& error) {
    log(G_LOG_LEVEL_WARNING, failure + error.what());
  }
}

Bus connect_to_geoclue() {
  try {
    return Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SYSTEM);
  } catch (const Glib::Error& error) {
    log(G_LOG_LEVEL_WARNING,
        Glib::ustring::sprintf("Unable to connect to %s: %s", kManagerPath, error.what()));
    // The null bus is what `Agent::on_startup` checks for; it then watches no name, and nothing
    // here is called with it.
    return {};
  }
}

void register_with_geoclue(const Bus& bus) {
  // Must not block: GeoClue reads the agent's properties before it answers.
  const auto finish = [bus](const Glib::RefPtr<Gio::AsyncResult>& result) {
    try {
      bus->call_finish(result);
    } catch (const Glib::Error& error) {
      log(G_LOG_LEVEL_WARNING, "Unable to register with GeoClue2: " + error.what());
    }
  };
  // The agent object must already be exported on this connection. If the call fails, the object
  // stays exported and only the log tells.
  bus->call(kManagerPath, kManagerInterface, "AddAgent",
            Glib::VariantContainerBase::create_tuple(Text::create(kApplicationId)), finish,
            kGeoClueName);
}

void get_geoclue2_client(const Bus& bus,
                         std::function<void(const std::optional<GeoClue2Client>&)> done) {
  // `done` runs on failure too, with an empty optional. `Agent` relies on that: its entry in
  // `waiting_` is open by now, and only the dialog that `done` leads to can close it.
  const auto finish = [bus, done = std::move(done)](const Glib::RefPtr<Gio::AsyncResult>& result) {
    done(finish_get_client(bus, result));
  };
  bus->call(kManagerPath, kManagerInterface, "GetClient", {}, finish, kGeoClueName,
            /*timeout_msec=*/-1, Gio::DBus::CALL_FLAGS_NONE, Glib::VariantType("(o)"));
}

}  // namespace ag
