#pragma once

#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli::client {

/// The commands of veskctl, with their help in the language chosen by then.
Command RootCmd();

}  // namespace vesk::cli::client
