#pragma once

#include <string_view>

#include "vesk/base/result.h"

namespace vesk::cli::client {

/// Shows the explanation, asks whether to go on, and reads one line of standard input. Anything but
/// yes, in the user's language, is no; input that ends before the line does is an error.
Result<bool> Confirm(std::string_view explanation);

}  // namespace vesk::cli::client
