#include "upgrader/daemon/application.h"

#include <giomm/application.h>
#include <giomm/dbusownname.h>
#include <giomm/init.h>
#include <glibmm/main.h>

#include <optional>

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/checker.h"
#include "upgrader/daemon/server.h"

namespace upgrader::daemon {
namespace {

constexpr unsigned kIdleSeconds = 5;

class Application : public Gio::Application {
 public:
  explicit Application(common::Timer& timer)
      : Gio::Application(common::kDaemonBusName), timer_(timer) {}

 private:
  using Connection = Glib::RefPtr<Gio::DBus::Connection>;

  void on_activate() override {
    if (owner_id_ != 0) return;
    hold();
    owner_id_ = Gio::DBus::own_name(Gio::DBus::BUS_TYPE_SYSTEM, common::kDaemonBusName,
                                    sigc::mem_fun(*this, &Application::on_bus_acquired),
                                    sigc::mem_fun(*this, &Application::on_name_acquired),
                                    sigc::mem_fun(*this, &Application::on_bus_lost),
                                    Gio::DBus::BUS_NAME_OWNER_FLAGS_REPLACE);
  }

  void on_bus_acquired(const Connection& connection, const Glib::ustring& /*name*/) {
    try {
      server_.emplace(connection, timer_,
                      Server::Activity{.busy = [this] { remove_timeout(); },
                                       .idle = [this] { reset_timeout(); }});
    } catch (const Glib::Error& error) {
      common::log_warning(error);
    }
    reset_timeout();
  }

  /// The bus hands over the calls that started the daemon only once it owns the name. Only the
  /// owner may touch the lists: another daemon may be in the middle of a check.
  void on_name_acquired(const Connection& /*connection*/, const Glib::ustring& /*name*/) {
    restore_after_killed_check();
  }

  void on_bus_lost(const Connection& /*connection*/, const Glib::ustring& name) {
    common::log_warning("Could not acquire name: " + name.raw());
    // Without a bus nothing has armed the timer yet.
    if (!server_) reset_timeout();
  }

  void remove_timeout() { timeout_.disconnect(); }

  void reset_timeout() {
    remove_timeout();
    timeout_ = Glib::signal_timeout().connect_seconds(sigc::mem_fun(*this, &Application::on_idle),
                                                      kIdleSeconds);
  }

  bool on_idle() {
    // The main loop still dispatches what is pending: no call may start an operation now.
    Gio::DBus::unown_name(owner_id_);
    server_.reset();
    release();
    return false;
  }

  common::Timer& timer_;
  guint owner_id_ = 0;
  sigc::connection timeout_;
  std::optional<Server> server_;
};

}  // namespace

int run_application(int argc, char** argv, common::Timer& timer) {
  Gio::init();
  return Application(timer).run(argc, argv);
}

}  // namespace upgrader::daemon
