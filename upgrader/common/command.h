#pragma once

#include <string>
#include <vector>

namespace upgrader::common {

struct CommandResult {
  bool succeeded = false;  ///< It exited with status 0.
  std::string output;
  std::string errors;
};

/// Runs a program from the search path, without a shell, and blocks until it ends. Throws when it
/// cannot be started.
CommandResult run_command(const std::vector<std::string>& arguments);

}  // namespace upgrader::common
