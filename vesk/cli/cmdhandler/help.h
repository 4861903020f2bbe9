#pragma once

#include <string>

#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

inline constexpr std::string_view kHelpCommand = "help";

/// The flag that every command has without declaring it.
Flag HelpFlag();

/// How the command is called, with its sub-commands and flags.
std::string Usage(const Path& command);

/// What the command is for, then its usage.
std::string Help(const Path& command);

/// Adds "help [command]". The root must stay where it is from then on.
void installHelpCmd(Command& root);

}  // namespace vesk::cli
