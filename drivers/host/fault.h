#pragma once

#include <string_view>

namespace host {

/// Ends the process: a module has done what would hang, corrupt or crash a kernel.
[[noreturn]] void fault(std::string_view what);

inline void require(bool rule_holds, std::string_view fault_otherwise) {
  if (!rule_holds) fault(fault_otherwise);
}

}  // namespace host
