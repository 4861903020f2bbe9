/*
 * Formats text at run time from a format string and arguments whose types are hidden behind
 * function pointers. VSprintf copies the literal text, lets takeVerb parse each verb into a Verb,
 * and has the argument append itself, which leads back to the Append functions here. The small
 * parsers take a view by reference and consume what they accept. AppendDuration and Quote call
 * Sprintf themselves for their pieces.
 */
#include "vesk/base/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "vesk/base/utf8.h"

namespace vesk {
namespace {

// A translation must not be able to ask for a gigabyte of padding.
constexpr int kMaxWidth = 256;
constexpr int kMaxPrecision = 20;

bool take(std::string_view& text, char expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(1);
  return true;
}

int takeNumber(std::string_view& text, int most) {
  int number = 0;
  for (; !text.empty() && text[0] >= '0' && text[0] <= '9'; text.remove_prefix(1)) {
    // Clamping at each digit keeps the product from overflowing however long the number is: with a
    // maximum of 256, "9999" goes 9, 99, 256, 256.
    number = std::min((number * 10) + (text[0] - '0'), most);
  }
  return number;
}

/// Reads what follows a "%". `index` becomes the argument that the verb names, if it names one.
bool takeVerb(std::string_view& text, Verb& verb, std::size_t& index) {
  // A leading number is a position only if "$" follows, so it is tried on a copy. "%2$s" sets
  // index 1, while "%36s" leaves the text as it was and 36 is read again as the width. Position 0
  // is refused because the index would wrap.
  auto rest = text;
  if (const int position = takeNumber(rest, kMaxWidth); position > 0 && take(rest, '$')) {
    index = position - 1;
    text = rest;
  }
  for (;;) {
    if (take(text, '+')) {
      verb.plus = true;
    } else if (take(text, '-')) {
      verb.left = true;
    } else if (take(text, '0')) {
      verb.zero = true;
    } else {
      break;
    }
  }
  // The loop above has already taken any leading zero as a flag, so "%010d" arrives here as "10d".
  verb.width = takeNumber(text, kMaxWidth);
  if (take(text, '.')) verb.precision = takeNumber(text, kMaxPrecision);
  // A refusal can leave `text` and `verb` half changed, so the caller must pass values that it can
  // drop.
  if (text.empty() || !std::string_view("dfqstvwx").contains(text[0])) return false;
  verb.letter = text[0];
  text.remove_prefix(1);
  return true;
}

void appendPadded(std::string& out, const Verb& verb, std::string_view text) {
  const auto width = static_cast<std::size_t>(verb.width);
  // Width counts code points, not bytes. The min keeps the unsigned subtraction from wrapping when
  // the text is wider than the field.
  const std::size_t padding = width == 0 ? 0 : width - std::min(width, CountCodePoints(text));
  if (!verb.left) out.append(padding, ' ');
  out += text;
  if (verb.left) out.append(padding, ' ');
}

/// Control characters, and the blanks and direction marks that can disguise a name.
bool isHidden(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0xa0) || c == 0xad || (c >= 0x2000 && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x206f) || c == 0xfeff;
}

}  // namespace

void AppendText(std::string& out, const Verb& verb, std::string_view text) {
  if (verb.letter == 'q') {
    appendPadded(out, verb, Quote(text));
  } else {
    appendPadded(out, verb, text);
  }
}

void AppendInteger(std::string& out, const Verb& verb, bool negative, std::uint64_t magnitude) {
  // The largest 64-bit number has 20 decimal digits, and fewer in hexadecimal.
  std::array<char, 20> digits{};
  auto* end =
      std::to_chars(digits.begin(), digits.end(), magnitude, verb.letter == 'x' ? 16 : 10).ptr;
  std::string text = negative ? "-" : "";
  const auto missing = verb.width - std::ssize(text) - (end - digits.begin());
  // Zeros belong between the sign and the digits: -42 with "%06d" lacks 6 - 1 - 2 = 3 characters
  // and becomes "-00042". The field is then full, and appendPadded adds no blanks.
  if (verb.zero && !verb.left && missing > 0) text.append(missing, '0');
  appendPadded(out, verb, text.append(digits.begin(), end));
}

void AppendReal(std::string& out, const Verb& verb, double number) {
  std::array<char, 352> digits{};  // The largest double has 309.
  // Without "f", to_chars picks the shortest digits that read back as the same number, and the
  // precision is not used.
  const auto written = verb.letter == 'f' ? std::to_chars(digits.begin(), digits.end(), number,
                                                          std::chars_format::fixed,
                                                          verb.precision < 0 ? 6 : verb.precision)
                                          : std::to_chars(digits.begin(), digits.end(), number);
  appendPadded(out, verb, {digits.begin(), written.ptr});
}

void AppendDuration(std::string& out, const Verb& verb, double seconds) {
  // Rounding comes before the split into units so that it can carry: 59.9996 seconds become 60,000
  // ms and print as "1m0s", not "60s".
  const auto milliseconds = std::llround(std::abs(seconds) * 1000);
  const auto minutes = milliseconds / 60'000;
  std::string text = seconds < 0 ? "-" : "";
  if (minutes >= 60) text += Sprintf("%dh", minutes / 60);
  if (minutes > 0) text += Sprintf("%dm", minutes % 60);
  // 0.25 prints as "250ms", 61.5 as "1m1.5s" and zero as "0s".
  text += milliseconds > 0 && milliseconds < 1000
              ? Sprintf("%dms", milliseconds)
              : Sprintf("%vs", static_cast<double>(milliseconds % 60'000) / 1000);
  AppendText(out, verb, text);
}

void AppendError(std::string& out, const Verb& verb, const Error& error) {
  AppendText(out, verb, error.Message());
  // The detail follows the padded message, so the width does not count it.
  if (verb.plus && !error.Detail().empty()) out.append(" (").append(error.Detail()).append(")");
}

std::string VSprintf(std::string_view format, FormatArgs args) {
  std::string out;
  std::size_t next = 0;
  for (auto at = format.find('%'); at != std::string_view::npos; at = format.find('%')) {
    out += format.substr(0, at);
    format.remove_prefix(at + 1);
    Verb verb;
    std::size_t index = next;
    // Parsing works on a copy. If the verb is malformed or has no argument, only the "%" is
    // consumed and the rest is printed as ordinary text.
    if (auto rest = format; takeVerb(rest, verb, index) && index < args.size()) {
      args.begin()[index].AppendTo(out, verb);
      // A verb that names its argument also moves the sequence: after "%2$s", a plain "%s" takes
      // the third.
      next = index + 1;
      format = rest;
    } else {
      // In "%%" the second sign is no verb letter, so it lands here and is swallowed.
      take(format, '%');
      out += '%';
    }
  }
  out += format;
  return out;
}

std::string Quote(std::string_view text) {
  constexpr std::string_view kEscaped = "\a\b\f\n\r\t\v\"\\";
  constexpr std::string_view kEscapes = "abfnrtv\"\\";
  std::string out = "\"";
  while (!text.empty()) {
    const auto point = FirstCodePoint(text);
    const std::size_t size = point ? point->size : 1;
    // The two tables run in parallel: a newline is at index 3 of the first, and index 3 of the
    // second is "n".
    if (const auto escape = kEscaped.find(text[0]); escape != std::string_view::npos) {
      out.append({'\\', kEscapes[escape]});
    } else if (point && !isHidden(point->value)) {
      out += text.substr(0, size);
    } else if (point && size > 1) {
      out += Sprintf("\\u%04x", static_cast<std::uint32_t>(point->value));
    } else {
      // This takes hidden ASCII such as 0x1b and bytes that are not UTF-8. The cast makes the byte
      // a number, as a plain char would be printed as text.
      out += Sprintf("\\x%02x", static_cast<unsigned char>(text[0]));
    }
    text.remove_prefix(size);
  }
  out += '"';
  return out;
}

}  // namespace vesk
