#pragma once

#include <giomm/dbusproxy.h>

#include <chrono>
#include <string>

#include "upgrader/common/task.h"
#include "upgrader/common/timer.h"
#include "upgrader/common/variant.h"

// The way to "org.debian.apt", the package service on the system bus. Failures throw. No wait on
// the service lasts longer than the timer's deadline for it, which then throws a time-out.
namespace upgrader::daemon::apt {

using Proxy = Glib::RefPtr<Gio::DBus::Proxy>;

inline constexpr std::chrono::milliseconds kReplyTimeout = std::chrono::minutes(20);

/// Calls a method that creates a transaction, starting the service if need be. The transaction
/// does nothing until it is told to.
common::Task<Proxy> create_transaction(const char* method, const common::Variant& arguments,
                                       const common::Timer& timer);

/// Gives the reply's arguments.
common::Task<common::Variant> call(Proxy object, const char* method,
                                   const common::Variant& arguments, const common::Timer& timer,
                                   std::chrono::milliseconds limit = kReplyTimeout);

common::Task<bool> daemon_is_running(const common::Timer& timer);

/// Ends the service and waits until it has gone, so that it starts afresh on its next use.
common::Task<> quit_daemon(common::Timer& timer);

}  // namespace upgrader::daemon::apt
