#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vesk/base/result.h"

namespace vesk::daemon {

using CommandOutput = std::function<void(std::string_view chunk)>;

/// Runs a program of the search path to its end, without arguments or input. Its standard output
/// and standard error both go to `output`. Any exit status but 0 is an error.
Result<> RunCommand(const std::string& program, const CommandOutput& output);

}  // namespace vesk::daemon
