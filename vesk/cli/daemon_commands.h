#pragma once

#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

/// The commands of veskd, with their help in the language chosen by then.
Command DaemonRootCmd();

}  // namespace vesk::cli
