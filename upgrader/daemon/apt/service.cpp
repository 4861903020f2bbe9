/*
 * Talks to the package service over the system bus: proxies are made with blocking calls, methods
 * are awaited. Every method call goes through call, and ask adds the unpacking of a reply that
 * holds a single value. Whether the service runs is asked of the bus itself, because a message to
 * the service could start it. quit_daemon builds on that and polls the bus until the service's
 * name has no owner.
 */
#include "upgrader/daemon/apt/service.h"

#include "upgrader/common/error.h"
#include "upgrader/common/gio_async.h"

namespace upgrader::daemon::apt {
namespace {

using common::Task;

constexpr const char* kService = "org.debian.apt";
/// GDBus's own default, which the service's way to end has always had.
constexpr std::chrono::seconds kQuitReplyTimeout(25);
constexpr std::chrono::seconds kQuitPollInterval(1);
// At one nap of a second per poll, the service has about two minutes to give up its name.
constexpr int kQuitPolls = 120;

Proxy proxy_for(const char* name, const std::string& path, const char* interface) {
  return Gio::DBus::Proxy::create_for_bus_sync(Gio::DBus::BUS_TYPE_SYSTEM, name, path, interface);
}

Proxy service() { return proxy_for(kService, "/org/debian/apt", kService); }

Glib::Error unexpected_reply(const std::string& method) {
  return common::io_error(G_IO_ERROR_INVALID_DATA, "Unexpected reply to " + method);
}

template <typename T>
Task<T> ask(Proxy object, const char* method, const common::Variant& arguments,
            const common::Timer& timer) {
  const auto reply = co_await call(std::move(object), method, arguments, timer);
  // The arguments of a D-Bus reply form a tuple even around a single value, hence the tuple of one
  // T.
  const auto answer = common::unpack<std::tuple<T>>(reply.get());
  if (!answer) throw unexpected_reply(method);
  co_return std::get<0>(*answer);
}

}  // namespace

Task<Proxy> create_transaction(const char* method, const common::Variant& arguments,
                               const common::Timer& timer) {
  const auto path = co_await ask<std::string>(service(), method, arguments, timer);
  // GIO requires a valid object path for a proxy, so any other string is refused before one is
  // made.
  if (g_variant_is_object_path(path.c_str()) == 0) throw unexpected_reply(method);
  co_return proxy_for(kService, path, "org.debian.apt.transaction");
}

Task<common::Variant> call(Proxy object, const char* method, const common::Variant& arguments,
                           const common::Timer& timer, std::chrono::milliseconds limit) {
  const auto timeout = static_cast<int>(timer.deadline(limit).count());
  // The tail stands for the cancellable, the callback and its data, which end GIO's signature. The
  // proxy is held by value, so it lives until the finish call.
  const auto result = co_await common::gio_async([&](auto... tail) {
    g_dbus_proxy_call(object->gobj(), method, arguments.get(), G_DBUS_CALL_FLAGS_NONE, timeout,
                      tail...);
  });
  co_return common::Variant(
      common::checked(g_dbus_proxy_call_finish, object->gobj(), result.get()));
}

Task<bool> daemon_is_running(const common::Timer& timer) {
  const auto bus =
      proxy_for("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus");
  co_return co_await ask<bool>(bus, "NameHasOwner", common::pack(std::string(kService)), timer);
}

Task<> quit_daemon(common::Timer& timer) {
  // Making a proxy for the service can already start it, so a service that is not running is left
  // alone.
  if (!co_await daemon_is_running(timer)) co_return;
  co_await call(service(), "Quit", common::pack(), timer, kQuitReplyTimeout);
  for (int polls = 0; co_await daemon_is_running(timer); ++polls) {
    if (polls == kQuitPolls) {
      throw common::io_error(G_IO_ERROR_TIMED_OUT, "The package service did not quit");
    }
    co_await timer.nap(kQuitPollInterval);
  }
}

}  // namespace upgrader::daemon::apt
