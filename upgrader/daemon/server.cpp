/*
 * Turns a bus call into an operation and broadcasts what that reports. A call goes from
 * on_method_call through admit, which checks it and builds the operation, to carry_out_operation,
 * which runs it as a coroutine. The caller's reply is empty and says only that the operation was
 * admitted; results travel as signals. A non-null operation_ is the sole mark of a run.
 */
#include "upgrader/daemon/server.h"

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/authorization.h"
#include "upgrader/daemon/checker.h"
#include "upgrader/daemon/runner.h"
#include "upgrader/daemon/updates_checker.h"

namespace upgrader::daemon {
namespace {

// Throws rather than returns, so that on_method_call can pass the refusal on as the call's error
// reply.
void require(const char* action_id, const char* sender) {
  if (!sender_is_authorized(action_id, sender)) {
    throw common::io_error(G_IO_ERROR_PERMISSION_DENIED, "Error: sender not authorized");
  }
}

/// GDBus has already held the arguments against the interface's description.
UpgradeRequest request_of(GVariant* arguments) {
  using Arguments = common::Codec<std::tuple<std::string, std::string, std::string>>;
  const auto [attempt_id, from_version_code, instructions] = Arguments::unpack(arguments);
  return UpgradeRequest::parse(attempt_id, instructions);
}

}  // namespace

Server::Server(Glib::RefPtr<Gio::DBus::Connection> connection, common::Timer& timer,
               Activity activity)
    : connection_(std::move(connection)), timer_(timer), activity_(std::move(activity)) {
  static constexpr GDBusInterfaceVTable kCallbacks = {
      .method_call = [](auto, auto, auto, auto, auto, auto, GDBusMethodInvocation* call,
                        gpointer self) { static_cast<Server*>(self)->on_method_call(call); },
      .get_property = nullptr,
      .set_property = nullptr,
      .padding = {}};
  // GDBus is handed the bare `this`, so the server must stay at its address until the destructor
  // unregisters it.
  registration_ = common::checked(g_dbus_connection_register_object, connection_->gobj(),
                                  common::kDaemonObjectPath, common::daemon_interface_info(),
                                  &kCallbacks, this, nullptr);
}

// Members go afterwards in reverse order: tasks_ before operation_, which its coroutine uses.
Server::~Server() { connection_->unregister_object(registration_); }

void Server::on_method_call(GDBusMethodInvocation* call) {
  activity_.busy();
  try {
    operation_ = admit(g_dbus_method_invocation_get_method_name(call),
                       g_dbus_method_invocation_get_sender(call),
                       g_dbus_method_invocation_get_parameters(call));
  } catch (const Glib::Error& error) {
    // When the refusal is due to a running operation, that one reports idle itself at its end.
    if (!is_running()) activity_.idle();
    // Either reply takes over the invocation, so `call` must not be used after it.
    g_dbus_method_invocation_return_gerror(call, error.gobj());
    return;
  }
  tasks_.spawn(carry_out_operation());
  g_dbus_method_invocation_return_value(call, nullptr);
}

std::unique_ptr<Operation> Server::admit(const std::string& method, const char* sender,
                                         GVariant* arguments) {
  // Comes first because the result of admit replaces operation_, which would destroy one that
  // still runs.
  if (is_running()) {
    throw common::io_error(G_IO_ERROR_PERMISSION_DENIED, "Error: already running an operation");
  }
  if (method == "CheckHasUpdates") {
    require(common::kCheckForUpdatesAction, sender);
    return std::make_unique<UpdatesChecker>(timer_);
  }
  // Whatever method is not named here becomes a real upgrade, so a new one needs its own branch.
  require(common::kUpgradeAction, sender);
  if (method == "UpgradeRunChecks") return std::make_unique<Checker>(request_of(arguments), timer_);
  return std::make_unique<Runner>(request_of(arguments), timer_,
                                  std::bind_front(&Server::send, this));
}

common::Task<> Server::carry_out_operation() {
  send(co_await operation_->run());
  // Waits until run() has ended, as the coroutine works inside the operation. Idle follows when
  // is_running() is already false.
  operation_.reset();
  activity_.idle();
}

// The null destination means every listener. A failure is only logged, since a throw would keep
// carry_out_operation from its reset.
void Server::send(const Signal& signal) const {
  try {
    common::checked(g_dbus_connection_emit_signal, connection_->gobj(), nullptr,
                    common::kDaemonObjectPath, common::kDaemonInterfaceName, signal.name,
                    signal.arguments.get());
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace upgrader::daemon
