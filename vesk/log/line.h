#pragma once

#include <string>
#include <string_view>

#include "vesk/log/level.h"

namespace vesk::log {

/// The line for a person: the level's name in colour, then the message.
std::string ColouredLine(Level level, std::string_view message);

/// The line for a file or the journal: `level=info msg="Serving on /run/veskd.sock"`.
std::string PlainLine(Level level, std::string_view message);

}  // namespace vesk::log
