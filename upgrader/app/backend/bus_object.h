#pragma once

#include <gio/gio.h>

#include "upgrader/common/variant.h"

namespace upgrader::backend {

/// An interface of one of the desktop's services, which the bus may start.
struct BusObject {
  GBusType bus;
  const char* name;
  const char* path;
  const char* interface;

  /// Blocks for the reply, two minutes at most, and throws when the call fails.
  common::Variant call(const char* method, const common::Variant& arguments = common::pack()) const;

  /// For a call whose failure is only worth a warning. The reply is then null.
  common::Variant call_or_warn(const char* method,
                               const common::Variant& arguments = common::pack()) const;
};

/// The single value of a reply. A null reply, or one of another type, gives the type's zero.
template <typename T>
T reply_value(const common::Variant& reply) {
  auto values = reply ? common::unpack<std::tuple<T>>(reply.get()) : std::nullopt;
  return values ? std::get<0>(std::move(*values)) : T{};
}

}  // namespace upgrader::backend
