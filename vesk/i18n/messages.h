#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "vesk/base/format.h"
#include "vesk/base/result.h"
#include "vesk/i18n/i18n.h"

namespace vesk {

/// Marks a format that stays out of the catalogue: `Debugf(ctx, Untranslated("bucket %d"), n)`.
struct Untranslated {
  consteval explicit Untranslated(const char* literal) : text(literal) {}
  const char* text;
};

/// A literal format, translated only when it is used.
class Message {
 public:
  std::string Format(FormatArgs args) const;

  /// The formatted message as an error. With "%w", the Error among the arguments is its cause.
  Error ToError(FormatArgs args) const;

  /// The same, where the last argument is the cause and may have no verb.
  Error Wrap(FormatArgs args) const;

 protected:
  consteval Message(std::string_view text, bool translated) : text_(text), translated_(translated) {
    for (auto at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 2)) {
      if (!text.substr(at).starts_with("%%")) ++verbs_;
    }
  }

  constexpr std::size_t verbs() const { return verbs_; }

 private:
  std::string_view text_;
  bool translated_;
  std::size_t verbs_ = 0;
};

/// A Message that does not compile unless it has from Least to Most verbs.
template <std::size_t Least, std::size_t Most = Least>
class MessageOf : public Message {
 public:
  consteval MessageOf(const char* text) : Message(text, true) { check(); }
  consteval MessageOf(Untranslated untranslated) : Message(untranslated.text, false) { check(); }

 private:
  consteval void check() const {
    if (verbs() < Least || verbs() > Most) Fatal("the format's verbs do not match its arguments");
  }
};

/// Translates, then formats: `Translatef("Name:\t%s\n", id)`.
template <class... Args>
std::string Translatef(MessageOf<sizeof...(Args)> format, const Args&... args) {
  return format.Format({FormatArg(args)...});
}

/// A translated, formatted error: `return Fail("no machine matches %s", id);`.
template <class... Args>
Error Fail(MessageOf<sizeof...(Args)> format, const Args&... args) {
  return format.ToError({FormatArg(args)...});
}

/// Puts a translated phrase before a cause, which keeps its kind. The cause fills the phrase's last
/// verb; if the arguments leave it none, it follows the phrase, printed with ErrorFormat():
///
///     return Wrap(error, "cannot find parent for %q: %v", name);
///     return Wrap(error, "couldn't promote dataset %q: ", name);
template <class... Args>
Error Wrap(const Error& cause, MessageOf<sizeof...(Args), sizeof...(Args) + 1> phrase,
           const Args&... args) {
  return phrase.Wrap({FormatArg(args)..., FormatArg(cause)});
}

/// Wraps a result's error and lets its value through:
///
///     auto text = VESK_TRY(Wrap(ReadFile(path), "couldn't parse kernel command line: %v"));
template <class T, class... Args>
Result<T> Wrap(Result<T> result, MessageOf<sizeof...(Args), sizeof...(Args) + 1> phrase,
               const Args&... args) {
  if (result.has_value()) return result;
  return Wrap(result.error(), phrase, args...);
}

}  // namespace vesk
