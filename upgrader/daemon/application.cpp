#include "upgrader/daemon/application.h"

#include <giomm/application.h>
#include <giomm/dbusownname.h>
#include <giomm/init.h>
#include <glibmm/main.h>

#include <optional>

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/common/owned.h"
#include "upgrader/common/variant.h"
#include "upgrader/daemon/checker.h"
#include "upgrader/daemon/server.h"

namespace upgrader::daemon {
namespace {

constexpr unsigned kIdleSeconds = 5;

constexpr std::uint32_t kDoNotQueue = 4;
constexpr const char* kRestoringError = "com.tirel.desktop.upgrader.daemon.Error.Restoring";
constexpr std::uint32_t kPrimaryOwner = 1;

common::Variant call_bus(const Glib::RefPtr<Gio::DBus::Connection>& bus, const char* method,
                         const common::Variant& arguments) {
  return common::Variant(common::checked(g_dbus_connection_call_sync, bus->gobj(),
                                         "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", method, arguments.get(), nullptr,
                                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr));
}

/// While the restore holds the daemon's name, the bus hands it the daemon's callers. It serves
/// none: each gets an error that says why, from the connection's own thread.
GDBusMessage* refuse_calls(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                           gpointer /*data*/) {
  if (incoming == FALSE ||
      g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_destination(message), common::kDaemonBusName) != 0) {
    return message;
  }
  const common::Object<GDBusMessage> call(message);
  const common::Object<GDBusMessage> reply(g_dbus_message_new_method_error_literal(
      message, kRestoringError,
      "The daemon is putting back what a check that was cut short left. Try again"));
  g_dbus_connection_send_message(connection, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
  return nullptr;
}

/// The bus name is the lock on the source lists: a daemon that owns it may be in the middle of a
/// check, and it put back what a killed one left when it took the name.
int restore_unless_served() {
  Glib::RefPtr<Gio::DBus::Connection> bus;
  try {
    bus = Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SYSTEM);
  } catch (const Glib::Error& error) {
    // Early in the boot there is no bus yet, and so no daemon. A bus that is there but cannot be
    // reached may have one in the middle of a check.
    if (!error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
      common::log_warning(error);
      return 1;
    }
    return restore_after_killed_check() ? 0 : 1;
  }
  g_dbus_connection_add_filter(bus->gobj(), refuse_calls, nullptr, nullptr);
  try {
    const auto reply = call_bus(bus, "RequestName",
                                common::pack(std::string(common::kDaemonBusName), kDoNotQueue));
    const auto answer = common::unpack<std::tuple<std::uint32_t>>(reply.get());
    if (!answer || std::get<0>(*answer) != kPrimaryOwner) return 0;
    const bool all_back = restore_after_killed_check();
    call_bus(bus, "ReleaseName", common::pack(std::string(common::kDaemonBusName)));
    return all_back ? 0 : 1;
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    return 1;
  }
}

class Application : public Gio::Application {
 public:
  explicit Application(common::Timer& timer)
      : Gio::Application(common::kDaemonBusName), timer_(timer) {
    add_main_option_entry(OptionType::OPTION_TYPE_BOOL, "restore", '\0',
                          "Put back what a requirements check that was killed left, and exit");
    signal_handle_local_options().connect(
        [](const Glib::RefPtr<Glib::VariantDict>& options) {
          return options->contains("restore") ? restore_unless_served() : -1;
        },
        /*after=*/false);
  }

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
