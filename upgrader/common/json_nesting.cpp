#include "upgrader/common/json_nesting.h"

#include <glib.h>

#include <algorithm>
#include <optional>
#include <string>

namespace upgrader::common {
namespace {

/// The text from a position on. Taking past the end gives '\0' and stays there.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return next_ == text_.size(); }
  std::size_t position() const { return next_; }
  char peek() const { return done() ? '\0' : text_[next_]; }
  char take() { return done() ? '\0' : text_[next_++]; }
  std::string_view since(std::size_t start) const { return text_.substr(start, next_ - start); }

  /// Takes the next letter when it is one of these.
  bool take_one_of(std::string_view letters) {
    if (done() || !letters.contains(peek())) return false;
    ++next_;
    return true;
  }

  /// Takes the digits that come next, and tells whether there was one.
  bool take_digits() {
    const std::size_t start = next_;
    while (g_ascii_isdigit(peek())) ++next_;
    return next_ > start;
  }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
};

/// Four hex digits of a "\u" escape, or nothing when one is missing.
std::optional<unsigned> take_code_unit(Reader& reader) {
  unsigned unit = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const char letter = reader.take();
    if (!g_ascii_isxdigit(letter)) return std::nullopt;
    unit |= static_cast<unsigned>(g_ascii_xdigit_value(letter)) << shift;
  }
  return unit;
}

bool is_high_half(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_half(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// A string in double quotes, the opening one taken. The parser ends it where strict JSON does as
/// long as every "\u" has its four digits and every surrogate is half of a pair: after a lone half
/// it takes a letter or two whatever they are, a closing quote among them.
bool take_string(Reader& reader) {
  for (;;) {
    const char letter = reader.take();
    if (letter == '"') return true;
    // A control letter, a raw NUL among them, or the end of the text.
    if (static_cast<unsigned char>(letter) < 0x20) return false;
    if (letter != '\\' || reader.take_one_of(R"("\/bfnrt)")) continue;
    if (reader.take() != 'u') return false;
    const auto unit = take_code_unit(reader);
    if (!unit || is_low_half(*unit)) return false;
    if (!is_high_half(*unit)) continue;
    if (reader.take() != '\\' || reader.take() != 'u') return false;
    const auto low = take_code_unit(reader);
    if (!low || !is_low_half(*low)) return false;
  }
}

/// Whether what comes next may follow a number or a word. The parser's scanner reads on where
/// strict JSON ends one ("0x", "1.", "nullx"), and takes a quote or a slash along.
bool at_end_of_value(const Reader& reader) {
  return reader.done() || std::string_view(" \t\n\r,]}").contains(reader.peek());
}

/// A number, its first letter taken.
bool take_number(Reader& reader, char first) {
  if (first == '-') first = reader.take();
  if (!g_ascii_isdigit(first)) return false;
  if (first != '0') reader.take_digits();
  if (reader.take_one_of(".") && !reader.take_digits()) return false;
  if (reader.take_one_of("eE")) {
    reader.take_one_of("+-");
    if (!reader.take_digits()) return false;
  }
  return at_end_of_value(reader);
}

/// "true", "false" or "null", the first letter taken.
bool take_word(Reader& reader) {
  const std::size_t start = reader.position() - 1;
  while (g_ascii_islower(reader.peek())) reader.take();
  const std::string_view word = reader.since(start);
  return (word == "true" || word == "false" || word == "null") && at_end_of_value(reader);
}

/// Every "[", "{" and "=" in the text. However the parser reads what lies between them, it goes
/// one level deeper at most at each.
std::size_t openings(std::string_view text) {
  return std::ranges::count_if(
      text, [](char letter) { return letter == '[' || letter == '{' || letter == '='; });
}

}  // namespace

std::size_t json_nesting(std::string_view text) {
  Reader reader(text);
  std::string closers;  // One for each array and object open, the innermost last.
  std::size_t deepest = 0;
  while (!reader.done()) {
    const std::size_t token = reader.position();
    const char letter = reader.take();
    bool strict = true;
    switch (letter) {
      case '[':
      case '{':
        closers.push_back(letter == '[' ? ']' : '}');
        deepest = std::max(deepest, closers.size());
        break;
      case ']':
      case '}':
        strict = !closers.empty() && closers.back() == letter;
        if (strict) closers.pop_back();
        break;
      case ',':
      case ':':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      case '"':
        strict = take_string(reader);
        break;
      case 't':
      case 'f':
      case 'n':
        strict = take_word(reader);
        break;
      default:
        strict = letter == '-' || g_ascii_isdigit(letter) ? take_number(reader, letter) : false;
        break;
    }
    // Past this token the parser may read the text in ways strict JSON does not ("var name =",
    // comments, quotes that another token takes), so nothing after it is taken for granted.
    if (!strict) return std::max(deepest, closers.size() + openings(text.substr(token)));
  }
  return deepest;
}

}  // namespace upgrader::common
