#include "upgrader/app/backend/upgrade_daemon.h"

#include <giomm/dbuswatchname.h>

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/error.h"

namespace upgrader::backend {
namespace {

using common::Event;
using common::ProgressPoint;
using common::ProgressStatus;
using common::Task;
using Texts = std::vector<std::string>;

constexpr int kDefaultTimeout = -1;

common::Variant pack_request(const UpgradeRequest& request) {
  return common::pack(request.attempt_id, request.from_version_code, request.instructions);
}

}  // namespace

UpgradeDaemon::UpgradeDaemon() : bus_(Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SYSTEM)) {
  subscription_ = bus_->signal_subscribe(
      [this](const auto& /*bus*/, const auto& sender, const auto& /*path*/,
             const auto& /*interface*/, const auto& signal,
             Glib::VariantContainerBase arguments) { dispatch(sender, signal, arguments.gobj()); },
      common::kDaemonBusName, common::kDaemonInterfaceName, {}, common::kDaemonObjectPath);
}

UpgradeDaemon::~UpgradeDaemon() {
  if (watch_ != 0) Gio::DBus::unwatch_name(watch_);
  bus_->signal_unsubscribe(subscription_);
}

/// Calls the handler for each such signal whose arguments are of these types.
template <typename... Arguments, typename Handler>
void UpgradeDaemon::on(const char* signal, Handler handler) {
  handlers_[signal] = [handler](GVariant* packed) {
    if (auto values = common::unpack<std::tuple<Arguments...>>(packed))
      std::apply(handler, *values);
  };
}

/// Makes the signal's arguments, as a `Record`, the operation's answer.
template <typename Record, typename... Arguments, typename Answer>
void UpgradeDaemon::ends_with(const char* signal, Event<Answer> answer) {
  on<Arguments...>(signal, [answer](const Arguments&... values) { answer.set(Record{values...}); });
}

template <typename Answer>
Task<Answer> UpgradeDaemon::operate(const char* method, common::Variant arguments,
                                    Event<Answer> answer) {
  call(method, arguments);
  // The bus keeps order, so a daemon's last signal is heard before the news that it has left.
  watch_ = Gio::DBus::watch_name(bus_, instance_, {}, [answer](const auto&, const auto&) {
    answer.fail(common::io_error(G_IO_ERROR_CLOSED, "The upgrade service ended unexpectedly"));
  });
  co_return co_await answer;
}

Task<bool> UpgradeDaemon::check_has_updates() {
  const Event<bool> found;
  ends_with<bool, bool>("UpdatesFound", found);
  return operate("CheckHasUpdates", common::pack(), found);
}

Task<ChecksAnswer> UpgradeDaemon::upgrade_run_checks(const UpgradeRequest& request) {
  const Event<ChecksAnswer> answer;
  ends_with<ReadOnly, Texts>("ReadOnly", answer);
  ends_with<SpaceNeeded, std::vector<common::SpaceNeededInfo>, std::string>("SpaceNeeded", answer);
  ends_with<ChecksError, std::string>("ChecksError", answer);
  ends_with<ChecksPassed, std::vector<ProgressPoint>, std::uint64_t, Texts, Texts>("ChecksPassed",
                                                                                   answer);
  return operate("UpgradeRunChecks", pack_request(request), answer);
}

Task<RunAnswer> UpgradeDaemon::upgrade_run(
    const UpgradeRequest& request, std::function<void(double)> on_progress,
    std::function<void(ProgressPoint, ProgressStatus)> on_point) {
  const Event<RunAnswer> answer;
  on<double>("ProgressChanged", std::move(on_progress));
  on<ProgressPoint, ProgressStatus>("ProgressPointUpdated", std::move(on_point));
  ends_with<UpgradeFailed, std::string>("UpgradeFailed", answer);
  ends_with<UpgradeComplete, bool, bool, std::string>("UpgradeComplete", answer);
  return operate("UpgradeRun", pack_request(request), answer);
}

// The call goes to the well-known name, so a daemon that has just ended for idleness is started
// anew. Signals that overtake the reply wait in the main loop until `instance_` is known.
void UpgradeDaemon::call(const char* method, const common::Variant& arguments) {
  const common::Object<GDBusMessage> message(g_dbus_message_new_method_call(
      common::kDaemonBusName, common::kDaemonObjectPath, common::kDaemonInterfaceName, method));
  g_dbus_message_set_body(message.get(), arguments.get());
  const common::Object<GDBusMessage> reply(
      common::checked(g_dbus_connection_send_message_with_reply_sync, bus_->gobj(), message.get(),
                      G_DBUS_SEND_MESSAGE_FLAGS_NONE, kDefaultTimeout, nullptr, nullptr));
  common::checked(g_dbus_message_to_gerror, reply.get());
  instance_ = g_dbus_message_get_sender(reply.get());
}

void UpgradeDaemon::dispatch(const std::string& sender, const std::string& signal,
                             GVariant* arguments) const {
  if (sender != instance_ || !handlers_.contains(signal)) return;
  // A copy, because the answer resumes a task that may destroy this object.
  const auto handler = handlers_.at(signal);
  handler(arguments);
}

}  // namespace upgrader::backend
