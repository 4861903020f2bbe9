#pragma once

#include <giomm/networkmonitor.h>

namespace upgrader::backend {

/// Whether the system's network monitor sees a usable network.
class NetworkCheck {
 public:
  bool available() const { return monitor_->get_network_available(); }

  /// Calls the slot after every change that the monitor reports, of availability or not.
  void on_network_changed(const sigc::slot<void()>& slot) {
    monitor_->signal_network_changed().connect(sigc::hide(slot));
  }

 private:
  Glib::RefPtr<Gio::NetworkMonitor> monitor_ = Gio::NetworkMonitor::get_default();
};

}  // namespace upgrader::backend
