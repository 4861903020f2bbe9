#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::cli {

/// What the command line gives a command. A flag that it does not give keeps the default below.
struct Options {
  std::vector<std::string> arguments;

  bool help = false;
  std::size_t verbose = 0;

  bool all = false;
  bool automatic = false;
  bool dry_run = false;
  bool force = false;
  bool full = false;
  bool no_update_bootmenu = false;
  bool print_changes = false;
  bool remove_home = false;
  bool system = false;
  std::string user;

  std::string trace_output;
  std::string trace_type = "cpu";
  std::int32_t trace_duration = 30;
};

}  // namespace vesk::cli
