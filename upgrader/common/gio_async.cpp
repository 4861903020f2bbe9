#include "upgrader/common/gio_async.h"

#include <memory>

#include "upgrader/common/event.h"

namespace upgrader::common {
namespace {

using Ready = Event<Object<GAsyncResult>>;

void on_ready(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Ready> ready(static_cast<Ready*>(data));
  ready->set(retain(result));
}

}  // namespace

Task<Object<GAsyncResult>> gio_async(AsyncStart start) {
  const Object<GCancellable> cancellable(g_cancellable_new());
  Owned<GCancellable, g_cancellable_cancel> cancel_if_unwound(cancellable.get());
  const Ready ready;
  start(cancellable.get(), on_ready, std::make_unique<Ready>(ready).release());
  auto result = co_await ready;
  std::ignore = cancel_if_unwound.release();
  co_return result;
}

}  // namespace upgrader::common
