#pragma once

#include <gio/gio.h>

#include "upgrader/common/owned.h"

namespace upgrader::backend {

/// Whether the computer runs on AC power, as UPower sees it.
class PowerCheck {
 public:
  PowerCheck();

  /// False for good when no proxy for UPower could be made; true when UPower does not say.
  bool plugged_in() const { return upower_ && !on_battery(); }

 private:
  bool on_battery() const;

  common::Object<GDBusProxy> upower_;
};

}  // namespace upgrader::backend
