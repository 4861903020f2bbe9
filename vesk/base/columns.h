#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

/// Replaces tabs by blanks so that cells line up. A tab ends a cell. In a run of adjacent lines
/// that all have a cell in some column, those cells are as wide as the widest plus `gap`. What
/// follows a line's last tab is no cell.
std::string AlignColumns(std::string_view text, std::size_t gap);

}  // namespace vesk
