#pragma once

#include <cstdint>
#include <string>

namespace tirel::auto_theme {

enum class Desktop : std::uint8_t { kGnome, kXfce, kOther };

/// The desktop that a value of XDG_CURRENT_DESKTOP names. Only its end counts, in any case.
Desktop parse_desktop(std::string current_desktop);

}  // namespace tirel::auto_theme
