#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "vesk/base/error.h"

namespace vesk {

/// One "%..." of a format.
struct Verb {
  char letter = 'v';
  bool plus = false;
  bool left = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
};

/// Appends a value as the verb asks. A verb that does not suit the value prints it as "%v" would.
void AppendText(std::string& out, const Verb& verb, std::string_view text);
void AppendInteger(std::string& out, const Verb& verb, bool negative, std::uint64_t magnitude);
void AppendReal(std::string& out, const Verb& verb, double number);
void AppendDuration(std::string& out, const Verb& verb, double seconds);
void AppendError(std::string& out, const Verb& verb, const Error& error);

template <class T>
void AppendValue(std::string& out, const Verb& verb, const T& value) {
  if constexpr (std::same_as<T, bool>) {
    AppendText(out, verb, value ? "true" : "false");
  } else if constexpr (std::same_as<T, char>) {
    AppendText(out, verb, {&value, 1});
  } else if constexpr (std::signed_integral<T>) {
    const auto bits = static_cast<std::uint64_t>(value);
    AppendInteger(out, verb, value < 0, value < 0 ? 0 - bits : bits);
  } else if constexpr (std::unsigned_integral<T>) {
    AppendInteger(out, verb, false, value);
  } else if constexpr (std::floating_point<T>) {
    AppendReal(out, verb, value);
  } else if constexpr (std::convertible_to<const T&, std::string_view>) {
    AppendText(out, verb, value);
  } else if constexpr (std::same_as<T, Error>) {
    AppendError(out, verb, value);
  } else if constexpr (requires { value.String(); }) {
    AppendText(out, verb, value.String());
  } else if constexpr (requires { value.native(); }) {
    AppendText(out, verb, value.native());
  } else if constexpr (requires { T::period::num; }) {
    AppendDuration(out, verb, static_cast<double>(value.count()) * T::period::num / T::period::den);
  } else {
    out += '[';
    const char* separator = "";
    for (const auto& element : value) {
      out += std::exchange(separator, " ");
      AppendValue(out, verb, element);
    }
    out += ']';
  }
}

/// Refers to one argument of a format. Nothing is done with the value unless it is printed.
class FormatArg {
 public:
  template <class T>
  explicit FormatArg(const T& value) : value_(&value), append_(&append<T>) {}

  void AppendTo(std::string& out, const Verb& verb) const { append_(out, verb, value_); }

  /// The argument if it is an Error, else null.
  const Error* AsError() const {
    return append_ == &append<Error> ? static_cast<const Error*>(value_) : nullptr;
  }

 private:
  template <class T>
  static void append(std::string& out, const Verb& verb, const void* value) {
    AppendValue(out, verb, *static_cast<const T*>(value));
  }

  const void* value_;
  void (*append_)(std::string&, const Verb&, const void*);
};

using FormatArgs = std::initializer_list<FormatArg>;

std::string VSprintf(std::string_view format, FormatArgs args);

/// Formats at run time, so that the format may be a translation.
///
///     %v %s %d %t %w   the value, plainly; "%+v" adds an Error's detail
///     %q               in double quotes, with escapes
///     %x %f            hexadecimal; fixed point, as in "%.2f"
///     %-36s %010d      padded to a width; "%2$s" takes the second argument; "%%" is "%"
///
/// Values are texts, numbers, flags, Errors, paths, durations ("1m0s"), anything that has a
/// `String()`, and ranges of these ("[a b]"). No format is an error: a verb without an argument
/// stays as it is written, and an argument without a verb is left out.
template <class... Args>
std::string Sprintf(std::string_view format, const Args&... args) {
  return VSprintf(format, {FormatArg(args)...});
}

/// The text in double quotes, with everything that a terminal would not show as an escape.
std::string Quote(std::string_view text);

}  // namespace vesk
