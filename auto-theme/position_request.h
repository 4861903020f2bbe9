#pragma once

#include <giomm/cancellable.h>

#include <functional>
#include <memory>

#include "auto-theme/sun.h"

using GClueSimple = struct _GClueSimple;

namespace tirel::auto_theme {

/// Follows the position through GeoClue, to the nearest city and at most once an hour, for as long
/// as it lives.
class PositionRequest : public sigc::trackable {
 public:
  /// `on_position` is called from the main loop, never after this object has gone.
  PositionRequest(const char* desktop_id, std::function<void(Position)> on_position);
  PositionRequest(const PositionRequest&) = delete;
  PositionRequest& operator=(const PositionRequest&) = delete;
  ~PositionRequest();

  /// Whether GeoClue refused or could not be reached. That has been logged; no position will come.
  [[nodiscard]] bool failed() const { return failed_; }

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

}  // namespace tirel::auto_theme
