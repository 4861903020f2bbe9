#pragma once

#include <string_view>

#include "vesk/base/context.h"
#include "vesk/i18n/messages.h"
#include "vesk/log/level.h"

/// Logging for every layer, from any thread: `log::Infof(ctx, "Dissociate user %q", user)`.
///
/// A line goes to the process's log and, when the context is a request's (see request.h), to the
/// requester. Formats are translated here, and a line that neither will show is neither translated
/// nor formatted. Outside a request the context is `{}`.
namespace vesk::log {

/// What the functions below come down to: `Log` for Debugf to Errorf, `Remote` for RemotePrintf.
void Log(const Context& ctx, Level level, const Message& format, FormatArgs args);
void Remote(const Context& ctx, const Message& format, FormatArgs args);

/// Whether the requester or the process would show a line of this level.
bool IsShown(const Context& ctx, Level level);

template <class... Args>
void Debugf(const Context& ctx, MessageOf<sizeof...(Args)> format, const Args&... args) {
  Log(ctx, Level::kDebug, format, {FormatArg(args)...});
}

template <class... Args>
void Infof(const Context& ctx, MessageOf<sizeof...(Args)> format, const Args&... args) {
  Log(ctx, Level::kInfo, format, {FormatArg(args)...});
}

template <class... Args>
void Warningf(const Context& ctx, MessageOf<sizeof...(Args)> format, const Args&... args) {
  Log(ctx, Level::kWarning, format, {FormatArg(args)...});
}

template <class... Args>
void Errorf(const Context& ctx, MessageOf<sizeof...(Args)> format, const Args&... args) {
  Log(ctx, Level::kError, format, {FormatArg(args)...});
}

/// Log a finished text as it is: it is neither translated nor read as a format.
void Debug(const Context& ctx, std::string_view text);
void Info(const Context& ctx, std::string_view text);

/// Writes to the requester alone, whatever its level, adding no line feed.
template <class... Args>
void RemotePrintf(const Context& ctx, MessageOf<sizeof...(Args)> format, const Args&... args) {
  Remote(ctx, format, {FormatArg(args)...});
}

/// The same for a finished text, with a line feed.
void RemotePrintln(const Context& ctx, std::string_view text);

}  // namespace vesk::log
