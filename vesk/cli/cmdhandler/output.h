#pragma once

#include <unistd.h>

#include <string_view>

#include "vesk/base/file.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {

/// Writes to standard output at once, so that the text keeps its place among the log's lines.
inline Result<> Print(std::string_view text) {
  return Wrap(WriteAll(STDOUT_FILENO, text), "couldn't write to standard output: %v");
}

/// Tells the early boot whether it has to look at the datasets again.
inline Result<> PrintBootMarker(bool changed) {
  return Print(changed ? "vesk-meta:modified-boot\n" : "vesk-meta:no-modified-boot\n");
}

}  // namespace vesk::cli
