#pragma once

#include <gio/gio.h>

#include <functional>

#include "upgrader/common/owned.h"
#include "upgrader/common/task.h"

namespace upgrader::common {

/// Begins a GIO operation with the three last arguments of its `_async` function.
using AsyncStart = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

/// Awaits a GIO-style operation and gives the result to pass to its `_finish` function:
///
///     const auto result = co_await gio_async([&](auto... tail) { g_bus_get(type, tail...); });
///     const Object<GDBusConnection> bus(checked(g_bus_get_finish, result.get()));
///
/// Unwinding the task cancels the operation, which may still run for a while: it must not write
/// into memory that the task owns.
Task<Object<GAsyncResult>> gio_async(AsyncStart start);

}  // namespace upgrader::common
