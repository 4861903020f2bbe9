#pragma once

#include <giomm/dbusconnection.h>

#include <functional>

#include "location-agent/geoclue.h"
#include "location-agent/permissions.h"

namespace ag {

/// One AuthorizeApp call.
struct Request {
  Glib::ustring desktop_id;
  Accuracy level;
  /// Answers the call. To be used exactly once, at any later time.
  std::function<void(bool authorized)> reply;
};

/// The object that GeoClue talks to, exported on the system bus for as long as this lives.
///
/// Callers are not checked here: the bus lets only GeoClue's user and root send to this path.
class GeoClue2Agent : public sigc::trackable {
 public:
  /// Throws Glib::Error if the object cannot be exported. `permissions` must outlive it.
  GeoClue2Agent(Bus bus, Permissions& permissions,
                std::function<void(const Request&)> authorize_app);
  GeoClue2Agent(const GeoClue2Agent&) = delete;
  GeoClue2Agent& operator=(const GeoClue2Agent&) = delete;
  ~GeoClue2Agent();

 private:
  void on_call(const Glib::VariantBase& arguments,
               const Glib::RefPtr<Gio::DBus::MethodInvocation>& call) const;
  [[nodiscard]] Glib::VariantBase max_accuracy_level() const;
  void announce_max_accuracy_level() const;

  Bus bus_;
  const Permissions& permissions_;
  std::function<void(const Request&)> authorize_app_;
  Gio::DBus::InterfaceVTable handlers_;
  guint registration_;
};

}  // namespace ag
