#pragma once

#include <string>
#include <vector>

#include "vesk/base/result.h"
#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

/// Follows the command names that `words` begin with, passing over flags, and takes them out.
Path FindCommand(const Command& root, std::vector<std::string>& words);

/// Reads the command's flags and arguments. Unless help is asked for, success means that the
/// command can run with them.
Result<Options> ParseOptions(const Path& command, const std::vector<std::string>& words);

}  // namespace vesk::cli
