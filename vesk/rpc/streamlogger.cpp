/*
 * Ties a call's log to its caller. The client makes the metadata; the server checks it, builds a
 * logger that writes into the call's outbox, and sends the request id as the header. Log text then
 * travels as replies, which ShowLogReply prints at the client.
 */
#include "vesk/rpc/streamlogger.h"

#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "vesk/base/file.h"
#include "vesk/log/log.h"
#include "vesk/log/request.h"
#include "vesk/rpc/outbox.h"

namespace vesk::rpc {
namespace {

// Metadata may hold a key several times, so every value is collected and AddLogger can refuse
// duplicates instead of picking one.
std::vector<std::string> valuesOf(const Metadata& metadata, std::string_view key) {
  std::vector<std::string> values;
  for (auto [at, end] = metadata.equal_range(key); at != end; ++at) values.push_back(at->second);
  return values;
}

/// The requester id comes back in a header, and gRPC aborts the process over a header value that
/// is not printable ASCII, though it lets one in.
bool fitsInHeader(std::string_view value) {
  return std::ranges::all_of(value, [](char c) { return c >= ' ' && c <= '~'; });
}

}  // namespace

Metadata NewClientMetadata(log::Level level) {
  return {{kRequesterIDKey, log::RandomID()}, {kLogLevelKey, std::string(log::LevelName(level))}};
}

Result<Context> AddLogger(const Context& ctx, const Metadata& metadata, std::string_view call_name,
                          const std::shared_ptr<Outbox>& outbox, const std::stop_token& stopping) {
  if (metadata.empty()) return Fail("invalid metadata for incoming request");
  const auto requesters = valuesOf(metadata, kRequesterIDKey);
  if (requesters.empty()) return Fail("missing RequesterIDKey for incoming request");
  if (requesters.size() != 1 || !fitsInHeader(requesters[0])) {
    return Fail("invalid RequesterIDKey for incoming request: %q", requesters);
  }
  const auto levels = valuesOf(metadata, kLogLevelKey);
  if (levels.size() != 1) {
    return Fail("invalid logLevelKey metadata for incoming request: %q", levels);
  }

  // The lambda holds a share of the outbox, so a line logged late still finds it; after the call
  // has ended, sending it just fails.
  Context request = log::ContextWithLogger(ctx, requesters[0], levels[0],
                                           [outbox](auto text) { return outbox->SendLog(text); });
  const std::string id = VESK_TRY(log::IDFromContext(request));
  log::Infof({}, "new incoming request %s() for %q", call_name, id);
  // The header goes out only after the metadata has passed, and if it fails no context is returned
  // to work with.
  VESK_TRY(Wrap(outbox->SendHeader(id, stopping), "couldn't send headers: %w"));
  return request;
}

void ShowLogReply(std::string_view text) {
  if (text != log::KeepAliveText) std::ignore = WriteAll(STDERR_FILENO, text);
}

}  // namespace vesk::rpc
