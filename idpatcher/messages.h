#pragma once

#include <expected>
#include <string>

namespace idpatcher {

/// A step's value, or the "FAILED" line that ends the run.
template <typename T = void>
struct [[nodiscard]] Result : std::expected<T, std::string> {
  using std::expected<T, std::string>::expected;
};

[[gnu::format(printf, 1, 2)]] std::unexpected<std::string> failure(const char* format, ...);

enum Level { kAlways, kProgress, kDetail };

/// The highest level that `eprintf` prints.
inline int verbose = kAlways;

[[gnu::format(printf, 2, 3)]] void eprintf(Level level, const char* format, ...);

}  // namespace idpatcher
