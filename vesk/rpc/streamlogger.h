#pragma once

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/log/level.h"

/// How a call's log lines find their way back to the one who made it.
namespace vesk::rpc {

class Outbox;

using Metadata = std::multimap<std::string, std::string, std::less<>>;

inline constexpr const char* kRequesterIDKey = "requesterid";
inline constexpr const char* kLogLevelKey = "loglevel";
inline constexpr const char* kRequestIDKey = "requestid";

/// What a client sends with each of its calls: a new requester id, and the level it wants to see.
Metadata NewClientMetadata(log::Level level);

/// Checks a call's metadata and sends the response header, which it waits for as
/// Outbox::SendHeader does. Returns a child of `ctx` whose log lines become replies of the call.
Result<Context> AddLogger(const Context& ctx, const Metadata& metadata, std::string_view call_name,
                          const std::shared_ptr<Outbox>& outbox, const std::stop_token& stopping);

/// Writes the text of a log reply to standard error, unless it is a keep-alive.
void ShowLogReply(std::string_view text);

}  // namespace vesk::rpc
