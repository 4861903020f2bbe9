/*
 * Splits the kernel command line at white space and looks for the few fields that matter here.
 * Both readers go through fieldsOf, whose views point into the caller's text; what they return is
 * copied into strings.
 */
#include "vesk/machines/cmdline.h"

#include <vector>

#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

constexpr std::string_view kRootPrefix = "root=ZFS=";
constexpr std::string_view kKernelPrefix = "BOOT_IMAGE=";
constexpr std::string_view kRevertUserData = "vesk-revert=userdata";

std::vector<std::string_view> fieldsOf(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  std::vector<std::string_view> fields;
  for (auto start = text.find_first_not_of(kSpace); start != std::string_view::npos;) {
    const auto end = text.find_first_of(kSpace, start);
    // For the last field, end can be npos; substr then cuts the huge length to what is left, and
    // the next search from npos finds nothing, which ends the loop.
    fields.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kSpace, end);
  }
  return fields;
}

}  // namespace

BootParameters bootParametersFromCmdline(std::string_view cmdline) {
  BootParameters parameters;
  for (const auto field : fieldsOf(cmdline)) {
    // A later root field replaces an earlier one, whereas kernelFromCmdline stops at the first
    // match.
    if (field.starts_with(kRootPrefix)) parameters.root = field.substr(kRootPrefix.size());
    if (field == kRevertUserData) parameters.revert_user_data = true;
  }
  return parameters;
}

std::string kernelFromCmdline(std::string_view cmdline) {
  for (const auto field : fieldsOf(cmdline)) {
    if (field.starts_with(kKernelPrefix)) {
      return std::string(baseName(field.substr(kKernelPrefix.size())));
    }
  }
  return {};
}

bool hasBootedOnSnapshot(std::string_view cmdline) {
  return bootParametersFromCmdline(cmdline).root.contains('@');
}

}  // namespace vesk::machines
