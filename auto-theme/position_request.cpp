#include "auto-theme/position_request.h"

#include <geoclue.h>
#include <giomm/cancellable.h>
#include <glibmm/error.h>
#include <glibmm/variant.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace tirel::auto_theme {
namespace {

constexpr guint kSecondsBetweenPositions = 3600;

using ReadySlot = sigc::slot<void(GAsyncResult*)>;

/// The position that GeoClue's Location object holds. Its getters read a property that is missing
/// as 0°, and GIO drops one of the wrong type: a GeoClue that restarted between announcing the
/// object and our reading of it leaves an empty one.
std::optional<Position> read_position(GClueLocation* location) {
  if (location == nullptr) {
    g_warning("GeoClue gave no usable position: it has no Location");
    return std::nullopt;
  }
  // Through the desktop portal the library fills the object in itself.
  if (!G_IS_DBUS_PROXY(location)) {
    return Position{.latitude = gclue_location_get_latitude(location),
                    .longitude = gclue_location_get_longitude(location)};
  }
  auto* proxy = G_DBUS_PROXY(location);
  constexpr std::array kNames{"Latitude", "Longitude"};
  std::array<double, kNames.size()> degrees{};
  for (std::size_t index = 0; index < kNames.size(); ++index) {
    const Glib::VariantBase property(g_dbus_proxy_get_cached_property(proxy, kNames[index]));
    if (!property || !property.is_of_type(Glib::VariantType("d"))) {
      g_warning("GeoClue gave no usable position: %s has no %s",
                g_dbus_proxy_get_object_path(proxy), kNames[index]);
      return std::nullopt;
    }
    degrees[index] = Glib::VariantBase::cast_dynamic<Glib::Variant<double>>(property).get();
  }
  return Position{.latitude = degrees[0], .longitude = degrees[1]};
}

/// The slot has emptied itself if its request was destroyed in the meantime.
void call_ready_slot(GObject* /*source*/, GAsyncResult* result, gpointer slot) {
  const std::unique_ptr<ReadySlot> ready(static_cast<ReadySlot*>(slot));
  (*ready)(result);
}

class GeoClueRequest : public PositionRequest, public sigc::trackable {
 public:
  GeoClueRequest(const char* desktop_id, std::function<void(Position)> on_position);
  ~GeoClueRequest() override;

  [[nodiscard]] bool failed() const override { return failed_; }

 private:
  struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
  };

  void on_ready(GAsyncResult* result);
  void report_position() const;

  std::function<void(Position)> on_position_;
  Glib::RefPtr<Gio::Cancellable> cancellable_ = Gio::Cancellable::create();
  std::unique_ptr<GClueSimple, Unref> simple_;  ///< Null until the first position has come.
  bool failed_ = false;
};

GeoClueRequest::GeoClueRequest(const char* desktop_id, std::function<void(Position)> on_position)
    : on_position_(std::move(on_position)) {
  auto ready = std::make_unique<ReadySlot>(sigc::mem_fun(*this, &GeoClueRequest::on_ready));
  gclue_simple_new(desktop_id, GCLUE_ACCURACY_LEVEL_CITY, cancellable_->gobj(), call_ready_slot,
                   ready.release());
}

GeoClueRequest::~GeoClueRequest() {
  cancellable_->cancel();
  if (!simple_) return;
  g_signal_handlers_disconnect_by_data(simple_.get(), this);
  if (GClueClient* client = gclue_simple_get_client(simple_.get())) {
    gclue_client_call_stop(client, nullptr, nullptr, nullptr);
  }
}

void GeoClueRequest::on_ready(GAsyncResult* result) {
  GError* error = nullptr;
  simple_.reset(gclue_simple_new_finish(result, &error));
  if (!simple_) {
    failed_ = true;
    g_warning("Failed to connect to GeoClue2 service: %s", Glib::Error(error).what().c_str());
    return;
  }
  // There is no client where the library goes through the desktop portal (GTK_USE_PORTAL).
  if (GClueClient* client = gclue_simple_get_client(simple_.get())) {
    gclue_client_set_time_threshold(client, kSecondsBetweenPositions);
  }
  const auto moved = +[](GObject* /*simple*/, GParamSpec* /*property*/, gpointer self) {
    static_cast<GeoClueRequest*>(self)->report_position();
  };
  g_signal_connect(simple_.get(), "notify::location", G_CALLBACK(moved), this);
  report_position();
}

void GeoClueRequest::report_position() const {
  if (const std::optional<Position> position =
          read_position(gclue_simple_get_location(simple_.get()))) {
    on_position_(*position);
  }
}

}  // namespace

RequestPosition geoclue_requests(const char* desktop_id) {
  return [desktop_id](std::function<void(Position)> on_position) {
    return std::make_unique<GeoClueRequest>(desktop_id, std::move(on_position));
  };
}

}  // namespace tirel::auto_theme
