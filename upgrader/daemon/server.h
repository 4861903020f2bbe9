#pragma once

#include <giomm/dbusconnection.h>

#include <functional>
#include <memory>
#include <string>

#include "upgrader/common/task.h"
#include "upgrader/common/timer.h"
#include "upgrader/daemon/operation.h"

namespace upgrader::daemon {

/// The daemon's object on the bus. It authorizes each caller, runs one operation at a time and
/// broadcasts what that reports.
class Server {
 public:
  /// Every call begins by making the server busy; it is idle again once no operation runs.
  struct Activity {
    std::function<void()> busy;
    std::function<void()> idle;
  };

  /// Exports the object until it is destroyed. Throws when it cannot.
  Server(Glib::RefPtr<Gio::DBus::Connection> connection, common::Timer& timer, Activity activity);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  bool is_running() const { return operation_ != nullptr; }

 private:
  void on_method_call(GDBusMethodInvocation* call);
  std::unique_ptr<Operation> admit(const std::string& method, const char* sender,
                                   GVariant* arguments);
  common::Task<> carry_out_operation();
  void send(const Signal& signal) const;

  Glib::RefPtr<Gio::DBus::Connection> connection_;
  common::Timer& timer_;
  Activity activity_;
  guint registration_ = 0;
  std::unique_ptr<Operation> operation_;
  common::TaskScope tasks_;
};

}  // namespace upgrader::daemon
