/*
 * Runs each call on a thread of its own and ends its outbox with the handler's outcome. Start
 * moves the call into the new thread, where the route is found, the request decoded, the logger
 * attached and the handler called, in that order; a failure at one step skips the rest. Close bars
 * new calls before it wakes and awaits the running ones. mutex_ guards closed_ and threads_.
 */
#include "vesk/rpc/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "vesk/i18n/messages.h"
#include "vesk/rpc/methods.h"
#include "vesk/rpc/status.h"
#include "vesk/rpc/text_fields.h"

namespace vesk::rpc {
namespace {

bool finished(const std::future<void>& thread) {
  return thread.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Result<const Route*> findRoute(const Service& service, std::string_view path) {
  if (path.starts_with(kServicePath)) {
    const auto route =
        std::ranges::find(service.routes, path.substr(kServicePath.size()), &Route::name);
    if (route != service.routes.end()) return &*route;
  }
  return Fail("unknown method %q", path).WithKind(Code::kUnimplemented);
}

}  // namespace

Result<> Dispatcher::Start(Incoming incoming) {
  const std::scoped_lock lock(mutex_);
  if (closed_) return StoppingError();
  // A future from std::async blocks in its destructor until its thread ends. Dropping only
  // finished ones keeps this from waiting for a handler with the lock held.
  threads_.remove_if(finished);
  try {
    // The parameter is a value so that the ticket goes with the handler, not with the future.
    threads_.push_back(
        std::async(std::launch::async, [this](Incoming own) { run(own); }, std::move(incoming)));
  } catch (const std::system_error& failure) {
    return SystemError(failure.code().value()).WithKind(Code::kUnavailable);
  }
  return {};
}

void Dispatcher::Close() {
  std::list<std::future<void>> running;
  {
    const std::scoped_lock lock(mutex_);
    closed_ = true;
    // Swapped out so that the waiting below happens without the lock, and a Start meanwhile fails
    // at once.
    running.swap(threads_);
  }
  // Must precede the waiting, or a handler queued for report room could hold it up.
  quota_.Close();
  stopping_.request_stop();
  for (const auto& thread : running) thread.wait();
}

void Dispatcher::run(const Incoming& incoming) const noexcept {
  const auto untrack = service_.TrackRequest();
  incoming.outbox->End(handle(incoming));
  untrack();
}

Result<> Dispatcher::handle(const Incoming& incoming) const {
  const Route* route = VESK_TRY(findRoute(service_, incoming.path));
  const std::unique_ptr<google::protobuf::Message> request(route->request_prototype->New());
  if (!request->ParseFromString(incoming.request)) {
    return Fail("couldn't decode the request").WithKind(Code::kInternal);
  }
  Context ctx = VESK_TRY(Wrap(AddLogger(incoming.ctx, incoming.metadata, route->name,
                                        incoming.outbox, stopping_.get_token()),
                              "couldn't attach a logger to request: %w"));
  VESK_TRY(CheckTextFields(*request));
  return route->handler(Call(std::move(ctx), incoming.outbox, incoming.ticket), *request);
}

}  // namespace vesk::rpc
