/*
 * Compiles arbitrary bytes as a plural rule and calls Fatal if it gives a negative index for a
 * sampled count.
 */
#include "vesk/i18n/tolkat/pluralforms/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
  const auto expression = vesk::i18n::tolkat::pluralforms::Compile({data, size});
  if (!expression) return 0;
  for (const std::uint32_t count : {0U, 1U, 2U, 5U, 11U, 22U, 104U, ~0U}) {
    if (expression->Eval(count) < 0) vesk::Fatal("a negative index");
  }
  return 0;
}
