#pragma once

#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include "vesk/rpc/call_quota.h"
#include "vesk/rpc/outbox.h"
#include "vesk/rpc/service.h"
#include "vesk/rpc/streamlogger.h"

namespace vesk::rpc {

/// A call whose request has arrived. It owns all that its handler needs, so the handler may outlast
/// the call and the connection.
struct Incoming {
  Context ctx;
  std::string path;
  Metadata metadata;
  std::string request;
  std::shared_ptr<Outbox> outbox;
  std::shared_ptr<CallQuota::Ticket> ticket;
};

/// Takes each call down the same road, on a thread of its own: idle tracking, decoding, the request
/// logger, then the route's handler. All connections share it.
class Dispatcher {
 public:
  explicit Dispatcher(Service service) : service_(std::move(service)) {}

  Result<std::shared_ptr<CallQuota::Ticket>> Admit(uid_t uid) { return quota_.Admit(uid); }

  /// Starts the call. Its outbox is ended when it is over, unless this fails.
  Result<> Start(Incoming incoming);

  /// Refuses further calls, lets go the handlers whose header is not yet written, and waits for
  /// the running handlers.
  void Close();

 private:
  /// An exception must not vanish into the future, leaving its call open for ever.
  void run(const Incoming& incoming) const noexcept;
  Result<> handle(const Incoming& incoming) const;

  const Service service_;
  CallQuota quota_;

  std::stop_source stopping_;

  std::mutex mutex_;
  bool closed_ = false;
  std::list<std::future<void>> threads_;
};

}  // namespace vesk::rpc
