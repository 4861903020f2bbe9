#pragma once

#include <cstddef>
#include <string_view>

namespace upgrader::common {

/// At least how deeply json-glib's parser recurses while it reads the text: the most arrays and
/// objects open at once, plus one level for each "var name =" that it meets. Strict JSON is
/// followed exactly, so that no bracket inside a string counts. From the first token that strict
/// JSON does not allow, whose reading in that parser is harder to follow, every "[", "{" and "="
/// to the end counts, inside strings and comments or not.
std::size_t json_nesting(std::string_view text);

}  // namespace upgrader::common
