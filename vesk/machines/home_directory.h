#pragma once

#include <string>
#include <string_view>

#include "vesk/base/context.h"
#include "vesk/base/result.h"

namespace vesk::machines {

/// Refuses all but an absolute path, and the root directory however it is spelt.
Result<> checkHome(std::string_view path);

/// Removes everything in the directory, and warns of what it cannot. The user controls what lies
/// there and we are root, so no symbolic link is followed, on the way to the directory or below it.
/// What is mounted below it is left as it is.
void emptyHome(const Context& ctx, const std::string& path);

}  // namespace vesk::machines
