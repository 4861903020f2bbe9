#include "auto-theme/position_request.h"

#include <geoclue.h>
#include <glibmm/error.h>

#include <memory>
#include <utility>

namespace tirel::auto_theme {
namespace {

constexpr guint kSecondsBetweenPositions = 3600;

using ReadySlot = sigc::slot<void(GAsyncResult*)>;

/// The slot has emptied itself if its request was destroyed in the meantime.
void call_ready_slot(GObject* /*source*/, GAsyncResult* result, gpointer slot) {
  const std::unique_ptr<ReadySlot> ready(static_cast<ReadySlot*>(slot));
  (*ready)(result);
}

}  // namespace

PositionRequest::PositionRequest(const char* desktop_id, std::function<void(Position)> on_position)
    : on_position_(std::move(on_position)) {
  auto ready = std::make_unique<ReadySlot>(sigc::mem_fun(*this, &PositionRequest::on_ready));
  gclue_simple_new(desktop_id, GCLUE_ACCURACY_LEVEL_CITY, cancellable_->gobj(), call_ready_slot,
                   ready.release());
}

PositionRequest::~PositionRequest() {
  cancellable_->cancel();
  if (!simple_) return;
  g_signal_handlers_disconnect_by_data(simple_.get(), this);
  if (GClueClient* client = gclue_simple_get_client(simple_.get())) {
    gclue_client_call_stop(client, nullptr, nullptr, nullptr);
  }
}

void PositionRequest::on_ready(GAsyncResult* result) {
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
    static_cast<PositionRequest*>(self)->report_position();
  };
  g_signal_connect(simple_.get(), "notify::location", G_CALLBACK(moved), this);
  report_position();
}

void PositionRequest::report_position() const {
  GClueLocation* location = gclue_simple_get_location(simple_.get());
  on_position_({.latitude = gclue_location_get_latitude(location),
                .longitude = gclue_location_get_longitude(location)});
}

}  // namespace tirel::auto_theme
