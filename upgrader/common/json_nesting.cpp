#include "upgrader/common/json_nesting.h"

#include <glib.h>

#include <algorithm>

namespace upgrader::common {
namespace {

/// The text from a position on. Taking past the end gives '\0' and stays there.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return next_ == text_.size(); }
  char peek() const { return done() ? '\0' : text_[next_]; }
  char take() { return done() ? '\0' : text_[next_++]; }

  /// Moves past the next occurrence of the end, or to the end of the text.
  void skip_past(std::string_view end) {
    const auto found = text_.find(end, next_);
    next_ = found == std::string_view::npos ? text_.size() : found + end.size();
  }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
};

/// The digits of a "\u" escape. Like the parser, takes up to four hex digits, and the letter that
/// stops them short, whatever it is: a quote that follows "\u12" belongs to the escape.
unsigned take_code_unit(Reader& reader) {
  unsigned unit = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const char letter = reader.take();
    if (!g_ascii_isxdigit(letter)) break;
    unit |= static_cast<unsigned>(g_ascii_xdigit_value(letter)) << shift;
  }
  return unit;
}

bool is_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

/// Moves past a string in double quotes, the opening one taken.
void skip_string(Reader& reader) {
  while (!reader.done()) {
    const char letter = reader.take();
    if (letter == '"') return;
    if (letter != '\\') continue;
    // Any other escape is one letter or a few octal digits, and so is "\u" without digits.
    if (reader.take() != 'u' || !g_ascii_isxdigit(reader.peek())) continue;
    if (!is_surrogate(take_code_unit(reader))) continue;
    // Half of a pair: the parser takes one letter for the other half, two when that is a
    // backslash, and a whole "\u" escape when those two are "\u".
    if (reader.take() == '\\' && reader.take() == 'u') take_code_unit(reader);
  }
}

}  // namespace

std::size_t json_nesting(std::string_view text) {
  Reader reader(text);
  std::size_t open = 0;
  std::size_t assignments = 0;
  std::size_t deepest = 0;
  while (!reader.done()) {
    switch (reader.take()) {
      case '"':
        skip_string(reader);
        break;
      case '\'':  // The parser takes these strings too, and knows no escape in them.
        reader.skip_past("'");
        break;
      case '/':  // A comment, which ends at the next slash: the parser looks for no "*/".
        reader.skip_past("/");
        break;
      case '[':
      case '{':
        ++open;
        break;
      case ']':
      case '}':
        if (open > 0) --open;
        break;
      case '=':  // Only "var name =" holds one, and the value after it is read a level deeper.
        ++assignments;
        break;
      default:
        break;
    }
    deepest = std::max(deepest, open + assignments);
  }
  return deepest;
}

}  // namespace upgrader::common
