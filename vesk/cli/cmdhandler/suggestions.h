#pragma once

#include <span>
#include <string>

#include "vesk/base/error.h"
#include "vesk/cli/cmdhandler/command.h"

namespace vesk::cli {

/// The error of a group whose first argument, if it has one, names none of its commands. It offers
/// those that begin with that word or differ from it by a slip or two.
Error SubcommandsRequiredWithSuggestions(const Command& group,
                                         std::span<const std::string> arguments);

}  // namespace vesk::cli
