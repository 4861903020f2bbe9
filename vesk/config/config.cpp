#include "vesk/config/config.h"

#include <fcntl.h>

#include <cstdlib>

#include "vesk/base/file.h"
#include "vesk/log/log.h"

namespace vesk::config {
namespace {

constexpr std::size_t kMaxFileSize = std::size_t{64} << 10;

/// The build turns data/vesk.conf into a string literal.
constexpr const char* kBuiltIn =
#include "vesk.conf.inc"
    ;

Result<std::string> readText(const Context& ctx, const std::string& path) {
  const auto file = OpenFile(path, O_RDONLY);
  if (file) {
    return Wrap(ReadAll(file->Get(), kMaxFileSize), "failed to read configuration file %s: %v ",
                path);
  }
  if (path != kDefaultPath) {
    return Fail("failed to load configuration file %s: %v ", path, file.error());
  }
  log::Debugf(ctx, "couldn't find default configuration path, fallback to internal default");
  return kBuiltIn;
}

}  // namespace

Result<VeskConfig> Load(const Context& ctx, const std::string& path) {
  VeskConfig config = VESK_TRY(Parse(VESK_TRY(readText(ctx, path))));
  config.Path = path;
  return config;
}

void SetVerboseMode(int count) {
  using enum log::Level;
  const log::Level verbose_level = count == 1 ? kInfo : kDebug;
  log::SetLevel(count > 0 ? verbose_level : kWarning);
  SetDetailedErrors(count > 0);
}

std::string SocketPath() {
  const char* path = std::getenv("VESKD_SOCKET");
  return path != nullptr && *path != '\0' ? path : "/run/veskd.sock";
}

}  // namespace vesk::config
