#pragma once

#include <functional>
#include <memory>

#include "auto-theme/sun.h"

namespace tirel::auto_theme {

/// One use of the position service, from start to stop: it follows the position for as long as it
/// lives.
class PositionRequest {
 public:
  PositionRequest() = default;
  PositionRequest(const PositionRequest&) = delete;
  PositionRequest& operator=(const PositionRequest&) = delete;
  virtual ~PositionRequest() = default;

  /// Whether the service refused or could not be reached. That has been logged; no position will
  /// come.
  [[nodiscard]] virtual bool failed() const = 0;
};

/// Starts a request. `on_position` is called from the main loop, never after the request has gone.
using RequestPosition =
    std::function<std::unique_ptr<PositionRequest>(std::function<void(Position)> on_position)>;

/// Requests to GeoClue for `desktop_id`, to the nearest city and at most once an hour.
RequestPosition geoclue_requests(const char* desktop_id);

}  // namespace tirel::auto_theme
