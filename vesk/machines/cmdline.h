#pragma once

#include <string>
#include <string_view>

/// What the kernel command line says about this boot.
namespace vesk::machines {

struct BootParameters {
  std::string root;  ///< The dataset or snapshot that was booted; empty if the root is not on ZFS.
  bool revert_user_data = false;
};

BootParameters bootParametersFromCmdline(std::string_view cmdline);

/// The file name of the booted kernel, or empty.
std::string kernelFromCmdline(std::string_view cmdline);

bool hasBootedOnSnapshot(std::string_view cmdline);

}  // namespace vesk::machines
