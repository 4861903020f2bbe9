/*
 * Checks the compiler for gettext plural rules with two tables: texts that must compile, with
 * their values, and texts that must be refused, with the exact message. Compile returns an
 * expression or an error, and Eval applies the expression to a count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vesk/base/text.h"
#include "vesk/i18n/tolkat/pluralforms/expression.h"

namespace vesk::i18n::tolkat::pluralforms {
namespace {

std::string repeated(const char* text, std::size_t times) {
  return Join(std::vector(times, text), "");
}

TEST(PluralForms, Evaluates) {
  // Each text, and its values for the counts 0 to 11.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "000000000000"},
      {"n != 1", "101111111111"},
      {"(n==1)", "010000000000"},
      {"5 > n", "111110000000"},
      {"5 <= n", "000001111111"},
      {"n % 10 == 1", "010000000001"},
      {"n==1 ? 0 : n==2 ? 1 : 2", "201222222222"},
      {"n<4 ? (n==1 ? 7 : 8) : 9", "878899999999"},
      {"n==1 || n>3 && n<6", "010011000000"},
      {"n>3 && n<6 || n==1", "010011000000"},
      {"(n==1 || n==2) && (n==2 || n==3)", "001000000000"},
  };
  for (const auto& [text, expected] : cases) {
    const auto expression = Compile(text);
    // Stops before the loop below would use an expression that does not exist.
    ASSERT_TRUE(expression) << text << ": " << expression.error().Message();
    std::string values;
    // One digit per count keeps position and count in step, so rules in this table must stay below
    // 10. In "n>3 && n<6 || n==1" the && binds first, giving 1 at counts 1, 4 and 5; if || came
    // first, count 1 would give 0.
    for (std::uint32_t n = 0; n < 12; ++n) values += std::to_string(expression->Eval(n));
    EXPECT_EQ(values, expected) << text;
  }
}

TEST(PluralForms, Refuses) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "Cannot compile"},
      {"1", "Cannot compile"},
      {"n", "Cannot compile"},
      {"()", "Cannot compile"},
      {"n == n % 2", "test can only compare n to integers"},
      {"1 == n % 10", "equality test must have 'n' as one of the two tests"},
      {"10 % n == 1", "Modulus operation requires 'n' as left operand"},
      {"n % 2 % 3 == 1", "Modulus operation requires simple integer as right operand"},
      {"n % 2 == 1 % 2", "Can only get modulus of integer"},
      {"n % 0 == 1", "Modulus operation requires a right operand other than 0"},
      {"n == 4294967296", R"(parsing "4294967296": value out of range)"},
      {"n==1 ? 0 : n", R"(parsing "n": invalid syntax)"},
      {"n==1 ? 0", "':' not found in ['0']"},
      {"n==1 ? : 1", "Got nothing instead of constant"},
      {"n==1 ? 0 : n%2", "Invalid constant: n%2"},
      {repeated("n==1?0:", 500) + "1", "expression is nested too deeply"},
      {repeated("(n==1||", 500) + "n==2" + repeated(")", 500), "expression is nested too deeply"},
      {repeated("(", 1'000'000), "expression is too long"},
  };
  // A modulus of 0 is refused here, before Eval could divide by it. 500 nested levels meet the
  // depth limit, while a million parentheses are turned away for their length first.
  for (const auto& [text, expected] : cases) {
    const auto expression = Compile(text);
    ASSERT_FALSE(expression) << text;
    EXPECT_EQ(expression.error().Message(), expected) << text;
  }
}

}  // namespace
}  // namespace vesk::i18n::tolkat::pluralforms
