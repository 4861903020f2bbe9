/*
 * Cuts a plural rule into tokens and searches them. Tokenize drops spaces, splits the text at its
 * outermost groups and lets appendTokens cut up the rest. A group stays whole, so its operators
 * are hidden from Contains and SplitTokens until the group itself is tokenised.
 */
#include "vesk/i18n/tolkat/pluralforms/tokens.h"

#include <algorithm>
#include <cstdio>

#include "vesk/base/format.h"
#include "vesk/base/text.h"

namespace vesk::i18n::tolkat::pluralforms {
namespace {

bool isParenthesised(std::string_view text) { return text.starts_with('(') && text.ends_with(')'); }

/// The outermost parenthesised groups and the text around them, in order.
std::vector<std::string_view> splitAtGroups(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t done = 0;
  std::size_t open = 0;
  int depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Inner parentheses change only the depth: "n>1&&(n<5||(n>9))" gives "n>1&&" and
    // "(n<5||(n>9))".
    if (text[at] == '(' && depth++ == 0) open = at;
    if (text[at] == ')' && depth-- == 1) {
      if (open > done) pieces.push_back(text.substr(done, open - done));
      done = at + 1;
      pieces.push_back(text.substr(open, done - open));
    }
  }
  if (done < text.size()) pieces.push_back(text.substr(done));
  return pieces;
}

/// The token that the text begins with, or "".
std::string_view firstToken(std::string_view text) {
  // ">=" and "<=" must come before ">" and "<", which would match their first character.
  for (const auto* token : {"?", ":", "||", "&&", "==", "!=", ">=", ">", "<=", "<", "%", "n"}) {
    if (text.starts_with(token)) return token;
  }
  return text.substr(0, text.find_first_not_of("0123456789"));
}

void appendTokens(std::vector<std::string>& tokens, std::string_view piece) {
  if (isParenthesised(piece)) {
    tokens.emplace_back(piece);
    return;
  }
  while (!piece.empty()) {
    const auto token = firstToken(piece);
    if (!token.empty()) tokens.emplace_back(token);
    // At least one character goes each time, or an unknown one would keep the loop running
    // forever.
    piece.remove_prefix(std::max<std::size_t>(token.size(), 1));
  }
}

}  // namespace

std::vector<std::string> Tokenize(std::string_view text) {
  std::string packed(text);
  std::erase(packed, ' ');
  auto pieces = splitAtGroups(packed);
  // "(n==1)||(n==2)" also begins and ends with parentheses, but it makes three pieces and must
  // keep them.
  if (pieces.size() == 1 && isParenthesised(packed)) {
    pieces = splitAtGroups(pieces[0].substr(1, packed.size() - 2));
    if (pieces.empty()) std::puts("Empty chunk in string ''");
  }
  std::vector<std::string> tokens;
  for (const auto piece : pieces) appendTokens(tokens, piece);
  return tokens;
}

bool Contains(Tokens tokens, std::string_view token) {
  return std::ranges::find(tokens, token) != tokens.end();
}

Result<Sides> SplitTokens(Tokens tokens, std::string_view separator) {
  const auto at = std::ranges::find(tokens, separator);
  if (at == tokens.end()) {
    return Error(Sprintf("'%s' not found in ['%s']", separator, Join(tokens, "','")));
  }
  // Both sides are views of the caller's tokens, which must outlive them. Either may be empty.
  return Sides{{tokens.begin(), at}, {at + 1, tokens.end()}};
}

}  // namespace vesk::i18n::tolkat::pluralforms
