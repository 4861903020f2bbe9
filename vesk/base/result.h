#pragma once

#include <expected>
#include <utility>

#include "vesk/base/error.h"

namespace vesk {

/// A value or the Error that stands in its place. Return either as it is; `return {};` is the
/// success of a `Result<>`.
template <class T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;

  Result() = default;
  Result(Error error) : std::expected<T, Error>(std::unexpect, std::move(error)) {}
};

}  // namespace vesk

/// Gives the value of a Result, or returns its error from the enclosing function:
///
///     VESK_TRY(transaction.Promote(name));
///     auto text = VESK_TRY(ReadFile(path));
#define VESK_TRY(...) VESK_TRY_NUMBERED(__COUNTER__, __VA_ARGS__)
#define VESK_TRY_NUMBERED(number, ...) VESK_TRY_NAMED(VESK_TRY_NAME(number), __VA_ARGS__)
#define VESK_TRY_NAME(number) tried_##number
#define VESK_TRY_NAMED(result, ...)                            \
  __extension__({                                              \
    auto result = (__VA_ARGS__);                               \
    if (!result.has_value()) return std::move(result).error(); \
    *std::move(result);                                        \
  })
