#pragma once

#include <string>
#include <vector>

#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

/// Gives the root what every program has (--verbose, completion, help) and runs the command that
/// the words name. Returns the exit code: 0, 1 if the command failed, 2 for a wrong command line.
int Execute(Command root, std::vector<std::string> words);

}  // namespace vesk::cli
