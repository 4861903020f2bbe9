/*
 * Records a profile made by the daemon into a local file. The options are checked and the file is
 * opened before the call starts, then the stream is copied until it ends.
 */
#include <fcntl.h>

#include <filesystem>

#include "vesk/base/file.h"
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"
#include "vesk/log/log.h"

namespace vesk::cli::client {
namespace {

Result<TraceRequest> traceRequest(const Options& options) {
  const std::string type = options.trace_type.empty() ? "cpu" : options.trace_type;
  if (type != "cpu" && type != "mem" && type != "trace") {
    return Fail("Unsupported trace type: %s", type);
  }
  if (options.trace_duration < 0) return Fail("duration must be a positive integer");
  TraceRequest request;
  request.set_type(type);
  request.set_duration(options.trace_duration);
  return request;
}

Result<std::string> outputPath(const Options& options, const std::string& type) {
  if (!options.trace_output.empty()) return options.trace_output;
  std::error_code failure;
  const auto directory = std::filesystem::current_path(failure);
  if (failure) return SystemError("getcwd", ".", failure.value());
  // For type "mem" in /tmp this gives /tmp/vesk.mem.pprof.
  return (directory / Sprintf("vesk.%s.pprof", type)).string();
}

}  // namespace

Result<> trace(const Options& options) {
  const TraceRequest request = VESK_TRY(traceRequest(options));
  const std::string path = VESK_TRY(outputPath(options, request.type()));
  // Opening first means that a bad path fails before a capture starts. O_TRUNC empties an existing
  // file at this point, even if the call then fails.
  const Descriptor file = VESK_TRY(Wrap(OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666),
                                        "Couldn't open trace file %s: %v", path));
  log::Infof({}, "Trace saved to %s", path);

  // The daemon may rightly be silent for the whole capture.
  auto stream = VESK_TRY(Connection().Open({}, rpc::kTrace, request));
  // Data is written as it arrives, so the whole profile is never held here; an error midway leaves
  // the part already written.
  for (TraceResponse reply;;) {
    if (VESK_TRY(stream.Recv(reply)) == rpc::Received::kEnd) return {};
    VESK_TRY(Wrap(WriteAll(file.Get(), reply.trace()), "Couldn't write to file: %v"));
  }
}

}  // namespace vesk::cli::client
