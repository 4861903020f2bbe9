// Whatever bytes a line holds, the upgrade changes only repositories and never switches one on.

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "upgrader/daemon/apt/source_line.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using upgrader::daemon::apt::SourceLine;
  // Makes a GLib critical end the process, so the fuzzer reports it as a crash.
  g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
  const std::string text(data, data + size);
  SourceLine line(text);
  require(line.line() == text);
  // The results do not matter here; the calls must merely survive any text.
  line.components();
  line.is_whitelisted();

  const bool moved = line.change_distribution("old", "older");
  // "older" itself contains "old", so a line that already names it must count as moved too.
  require(moved == line.dist().contains("older"));
  require(line.line().starts_with('#') == text.starts_with('#'));
  const bool disabled = line.disable();
  require(disabled == (line.is_repo() && !text.starts_with('#')));
  // A changed line ends up commented out; an unchanged one keeps every byte.
  require(moved || disabled ? line.line().starts_with("# deb") : line.line() == text);
  return 0;
}
