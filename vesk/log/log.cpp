/*
 * Sends a message to up to two places: standard error, if the process's level admits it, and the
 * writer of the request found in the context, if the requester's level does. ContextWithLogger
 * puts that request into a child context, and the other functions read it back from there. Lower
 * levels are more severe, so a line is shown when its level is at most the threshold.
 */
#include "vesk/log/log.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <tuple>

#include "vesk/log/line.h"
#include "vesk/log/request.h"

namespace vesk::log {
namespace {

/// The value that makes a context a request's.
struct requestInfo {
  std::string id;
  Level level;
  Writer output;
};

/// One call of stdio, whose lock keeps the lines of different threads apart.
void writeToStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void logForProcess(Level level, std::string_view message) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  writeToStandardError(terminal ? ColouredLine(level, message) : PlainLine(level, message));
}

void logForRequester(const requestInfo& request, Level level, std::string_view message) {
  if (const auto written = request.output(ColouredLine(level, message)); !written) {
    // Goes straight to standard error, since Log with the request's context would hand the failure
    // to the same writer again.
    writeToStandardError(Sprintf("Failed to write to log, %v\n", written.error()));
  }
}

}  // namespace

void Log(const Context& ctx, Level level, const Message& format, FormatArgs args) {
  const auto* request = ctx.Get<requestInfo>();
  const bool for_requester = request != nullptr && level <= request->level;
  const bool for_process = level <= GetLevel();
  // Comes before the early return, so the keep-alive goes out even when the process hides the line
  // too. For a requester at kWarning, an info line sends one; a hidden line at kError or below
  // sends none.
  if (request != nullptr && !for_requester && level > Level::kError) {
    std::ignore = request->output(KeepAliveText);
  }
  if (!for_requester && !for_process) return;

  const std::string message = format.Format(args);
  if (for_requester) logForRequester(*request, level, message);
  if (for_process) {
    // Only the process's line carries the id, because its log mixes the lines of many requests.
    logForProcess(level, request != nullptr ? Sprintf("[[%s]] %s", request->id, message) : message);
  }
}

void Remote(const Context& ctx, const Message& format, FormatArgs args) {
  if (const auto* request = ctx.Get<requestInfo>()) {
    std::ignore = request->output(format.Format(args));
  }
}

bool IsShown(const Context& ctx, Level level) {
  const auto* request = ctx.Get<requestInfo>();
  // These are the tests that Log makes; the two must change together, or callers would skip work
  // for a line that is shown.
  return level <= GetLevel() || (request != nullptr && level <= request->level);
}

// As an argument rather than the format, the text keeps its percent signs literally.
void Debug(const Context& ctx, std::string_view text) { Debugf(ctx, Untranslated("%s"), text); }

void Info(const Context& ctx, std::string_view text) { Infof(ctx, Untranslated("%s"), text); }

void RemotePrintln(const Context& ctx, std::string_view text) {
  RemotePrintf(ctx, Untranslated("%s\n"), text);
}

Context ContextWithLogger(const Context& ctx, std::string_view requester_id,
                          std::string_view level_name, Writer output) {
  std::string id = Sprintf("%s:%s", requester_id, RandomID());
  const auto level = ParseLevel(level_name);
  // The empty context sends this to the process alone, even if `ctx` already belongs to a request.
  if (!level) Warningf({}, "invalid log level requested. Using default: %v", level.error());
  return ctx.With(requestInfo{std::move(id), level.value_or(Level::kWarning), std::move(output)});
}

Result<std::string> IDFromContext(const Context& ctx) {
  if (const auto* request = ctx.Get<requestInfo>()) return request->id;
  return Fail("no request ID attached to this context");
}

Result<Level> LevelFromContext(const Context& ctx) {
  if (const auto* request = ctx.Get<requestInfo>()) return request->level;
  return Fail("no logger attached to this context");
}

std::string RandomID() {
  constexpr const char* kUnknown = "unknown";
  std::uint32_t bits = 0;
  // Padded to a fixed width: 0x2a gives "0000002a".
  if (getentropy(&bits, sizeof bits) == 0) return Sprintf("%08x", bits);
  Warningf({}, "couldn't generate request id, setting to %q: %v", kUnknown, SystemError(errno));
  return kUnknown;
}

}  // namespace vesk::log
