/*
 * Compiles a plural rule into nested closures. compileExpression splits conditionals and gives
 * each condition to compileTest, which splits at || and && until single comparisons are left for
 * compileEquality. A parenthesised group is one token to the step that meets it, and is opened
 * when the next step tokenises it again. The closures own copies of what they need, so nothing
 * refers to the text or its tokens once Compile returns.
 */
#include "vesk/i18n/tolkat/pluralforms/expression.h"

#include <array>

#include "vesk/base/format.h"
#include "vesk/base/text.h"
#include "vesk/i18n/tolkat/pluralforms/tokens.h"

namespace vesk::i18n::tolkat::pluralforms {
namespace {

// Far beyond what the rule of any language needs.
constexpr std::size_t kMaxLength = 4096;
// Bounds the recursion of the compiler and also of Eval, since the closures nest as the text does.
constexpr int kMaxDepth = 100;

using Count = std::uint32_t;
using Test = std::function<bool(Count)>;

struct Comparison {
  std::string_view token;
  bool (*holds)(Count left, Count right);
};

// Tokens are compared whole, so ">" does not match ">=". The order decides only which operator is
// taken when a text holds several.
constexpr std::array<Comparison, 6> kComparisons = {{
    {"==", [](Count left, Count right) { return left == right; }},
    {"!=", [](Count left, Count right) { return left != right; }},
    {">=", [](Count left, Count right) { return left >= right; }},
    {">", [](Count left, Count right) { return left > right; }},
    {"<=", [](Count left, Count right) { return left <= right; }},
    {"<", [](Count left, Count right) { return left < right; }},
}};

bool isN(Tokens tokens) { return tokens.size() == 1 && tokens[0] == "n"; }

Result<Count> compileNumber(Tokens tokens, const char* complaint) {
  if (tokens.size() != 1) return Error(complaint);
  return ParseInteger<Count>(tokens[0]);
}

/// The k of "n % k".
Result<Count> compileMod(Tokens tokens) {
  const Sides sides = VESK_TRY(SplitTokens(tokens, "%"));
  if (!isN(sides.left)) return Error("Modulus operation requires 'n' as left operand");
  const Count modulus = VESK_TRY(
      compileNumber(sides.right, "Modulus operation requires simple integer as right operand"));
  // The compiled test computes n % modulus, and a remainder by 0 is undefined.
  if (modulus == 0) return Error("Modulus operation requires a right operand other than 0");
  return modulus;
}

// Takes n and a number in either order, or "n % k" on the left and a number on the right.
Result<Test> compileEquality(Tokens tokens, const Comparison& comparison) {
  const auto [left, right] = VESK_TRY(SplitTokens(tokens, comparison.token));
  const auto holds = comparison.holds;
  if (isN(left) || isN(right)) {
    const bool flipped = !isN(left);
    const Count value =
        VESK_TRY(compileNumber(flipped ? left : right, "test can only compare n to integers"));
    // The sides keep their order: "5 > n" with n = 3 calls holds(5, 3), which is true.
    return Test([=](Count n) { return flipped ? holds(value, n) : holds(n, value); });
  }
  if (!Contains(left, "n") || !Contains(left, "%")) {
    return Error("equality test must have 'n' as one of the two tests");
  }
  const Count modulus = VESK_TRY(compileMod(left));
  const Count value = VESK_TRY(compileNumber(right, "Can only get modulus of integer"));
  // For "n%10==1", n = 21 leaves 1, so the test holds.
  return Test([=](Count n) { return holds(n % modulus, value); });
}

Error tooDeep() { return Error("expression is nested too deeply"); }

/// Splits at the operator that binds least.
Result<Test> compileTest(Tokens text, int depth) {
  if (depth > kMaxDepth) return tooDeep();
  // The single token "(n>1&&n<5)" becomes the seven tokens inside it.
  const auto tokens = Tokenize(Join(text, ""));
  // || is looked for first because && binds tighter: "n==1||n>4&&n<9" must split into "n==1" and
  // "n>4&&n<9". A chain splits at its first operator, so each further one costs a level of depth.
  if (const bool is_or = Contains(tokens, "||"); is_or || Contains(tokens, "&&")) {
    const Sides sides = VESK_TRY(SplitTokens(tokens, is_or ? "||" : "&&"));
    Test left = VESK_TRY(compileTest(sides.left, depth + 1));
    Test right = VESK_TRY(compileTest(sides.right, depth + 1));
    return Test([is_or, left = std::move(left), right = std::move(right)](Count n) {
      return is_or ? left(n) || right(n) : left(n) && right(n);
    });
  }
  for (const Comparison& comparison : kComparisons) {
    if (Contains(tokens, comparison.token)) return compileEquality(tokens, comparison);
  }
  return Error("Cannot compile");
}

Result<Expression> compileConstant(Tokens tokens) {
  if (tokens.empty()) return Error("Got nothing instead of constant");
  if (tokens.size() > 1) return Error(Sprintf("Invalid constant: %s", Join(tokens, "")));
  const auto value = VESK_TRY(ParseInteger<std::int64_t>(tokens[0]));
  return Expression([value](Count) { return value; });
}

Result<Expression> compileExpression(std::string_view text, int depth) {
  if (depth > kMaxDepth) return tooDeep();
  const auto tokens = Tokenize(text);
  if (!Contains(tokens, "?")) return compileConstant(tokens);

  const Sides conditional = VESK_TRY(SplitTokens(tokens, "?"));
  Test test = VESK_TRY(compileTest(conditional.left, depth + 1));
  // The first ":" ends the first branch, so chains nest to the right: "n==1?0:n==2?1:2" leaves
  // "n==2?1:2" as the second branch, and n = 2 gives 1.
  const Sides branches = VESK_TRY(SplitTokens(conditional.right, ":"));
  Expression yes = VESK_TRY(compileExpression(Join(branches.left, ""), depth + 1));
  Expression no = VESK_TRY(compileExpression(Join(branches.right, ""), depth + 1));
  return Expression([test = std::move(test), yes = std::move(yes), no = std::move(no)](Count n) {
    return (test(n) ? yes : no).Eval(n);
  });
}

}  // namespace

Result<Expression> Compile(std::string_view text) {
  if (text.size() > kMaxLength) return Error("expression is too long");
  // "0" must stay a constant, since it is no test. Any other text without a conditional is taken
  // as a test: "n!=1" becomes "n!=1?1:0", so 5 gives 1.
  if (text == "0" || text.contains('?')) return compileExpression(text, 0);
  return compileExpression(std::string(text) + "?1:0", 0);
}

}  // namespace vesk::i18n::tolkat::pluralforms
