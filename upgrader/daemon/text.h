#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace upgrader::daemon {

/// The text without the white space at its two ends.
std::string_view trim(std::string_view text);

/// The pieces between separators, the empty ones too. The empty text has none.
std::vector<std::string> split(std::string_view text, char separator);

/// The lines without their line feeds. The last need not have one.
std::vector<std::string> split_lines(std::string_view text);

std::string join(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace upgrader::daemon
