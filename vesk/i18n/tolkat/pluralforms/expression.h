#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "vesk/base/result.h"

namespace vesk::i18n::tolkat::pluralforms {

/// A compiled Plural-Forms expression, which maps a count to the index of a plural form.
class Expression {
 public:
  explicit Expression(std::function<std::int64_t(std::uint32_t)> eval) : eval_(std::move(eval)) {}

  std::int64_t Eval(std::uint32_t n) const { return eval_(n); }

 private:
  std::function<std::int64_t(std::uint32_t)> eval_;
};

/// Compiles what follows "plural=" in a catalogue's header: conditionals over comparisons of `n`,
/// or of a remainder of `n`, with whole numbers, joined by && and ||. A bare test gives 1 or 0.
Result<Expression> Compile(std::string_view text);

}  // namespace vesk::i18n::tolkat::pluralforms
