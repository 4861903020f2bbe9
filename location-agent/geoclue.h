#pragma once

#include <giomm/dbusconnection.h>

#include <functional>
#include <optional>
#include <utility>

// The calls that the agent makes to the GeoClue service. Each failure is logged as a warning and
// goes no further: the user's applications hang without an agent, so it carries on regardless.

namespace ag {

inline constexpr char kGeoClueName[] = "org.freedesktop.GeoClue2";

using Bus = Glib::RefPtr<Gio::DBus::Connection>;

/// The agent's own client of GeoClue, which runs while the user is being asked.
class GeoClue2Client {
 public:
  GeoClue2Client(Bus bus, Glib::ustring path) : bus_(std::move(bus)), path_(std::move(path)) {}

  /// These block until GeoClue has answered.
  void set_desktop_id(const Glib::ustring& id) const;
  void start() const;
  void stop() const;

 private:
  void call(const char* method, const char* failure) const;

  Bus bus_;
  Glib::ustring path_;
};

/// The system bus, on which GeoClue's manager lives, or null if it cannot be reached.
Bus connect_to_geoclue();

/// Offers the agent object that is exported on `bus` to GeoClue, without waiting for the answer.
void register_with_geoclue(const Bus& bus);

/// Obtains the private client and hands it, or none, to `done` from the main loop.
void get_geoclue2_client(const Bus& bus,
                         std::function<void(const std::optional<GeoClue2Client>&)> done);

}  // namespace ag
