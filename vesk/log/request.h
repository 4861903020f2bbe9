#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/log/level.h"

namespace vesk::log {

/// Sent in place of a line that the requester's level hides, to show that work goes on.
inline constexpr std::string_view KeepAliveText = ".";

/// Carries one whole line, keep-alive or remote text to the requester. It may be called from
/// several threads at once, and for as long as a copy of the context lives.
using Writer = std::function<Result<>(std::string_view)>;

/// A child context whose log lines also go to `output`, at the named level. An unknown name gives a
/// warning and the warning level.
Context ContextWithLogger(const Context& ctx, std::string_view requester_id,
                          std::string_view level_name, Writer output);

/// The requester's id, a colon and a RandomID. Outside a request, an error.
Result<std::string> IDFromContext(const Context& ctx);
/// The requester's level, which decides the lines that it is sent. Outside a request, an error.
Result<Level> LevelFromContext(const Context& ctx);

/// Eight hexadecimal digits from the secure random source; "unknown", after a warning, if it fails.
std::string RandomID();

}  // namespace vesk::log
