#pragma once

#include <cstddef>
#include <string_view>

namespace upgrader::common {

/// How deeply json-glib's parser recurses while it reads the text: the most arrays and objects
/// open at once, plus one level for each "var name =" that it has met. Strings, their escapes and
/// comments are read as that parser reads them, so that no bracket inside one counts. Where the
/// parser would stop at an error, what follows may count too: the answer is never too small.
std::size_t json_nesting(std::string_view text);

}  // namespace upgrader::common
