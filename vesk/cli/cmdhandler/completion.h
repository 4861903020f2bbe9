#pragma once

#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

/// Adds "completion", which prints a bash completion script for the root's commands. The root must
/// stay where it is from then on.
void installCompletionCmd(Command& root);

}  // namespace vesk::cli
