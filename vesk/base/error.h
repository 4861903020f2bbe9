#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace vesk {

/// A failure: the whole text that a person reads, and what a program needs to recognise it.
///
/// Any type can be a kind of error, and its value travels with the error through every layer that
/// wraps it:
///
///     return Error(explanation).WithKind(NeedsConfirmation{explanation});
///     ...
///     if (const auto* needed = error.As<NeedsConfirmation>()) ...
///
/// Most errors are made by Fail and Wrap, in vesk/i18n/messages.h.
class [[nodiscard]] Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  /// `message` already tells the cause's story; the cause is kept for Is and As.
  Error(std::string message, Error cause);

  template <class Kind>
  Error WithKind(Kind kind) && {
    kind_ = std::make_shared<const Kind>(std::move(kind));
    kind_type_ = &typeid(Kind);
    return std::move(*this);
  }

  /// Adds a technical remark that only "%+v" prints.
  Error WithDetail(std::string detail) &&;

  const std::string& Message() const { return message_; }
  const std::string& Detail() const { return detail_; }

  /// The kind's value if this error or one of its causes is of that kind, else null.
  template <class Kind>
  const Kind* As() const {
    return static_cast<const Kind*>(find(typeid(Kind)));
  }

  template <class Kind>
  bool Is() const {
    return As<Kind>() != nullptr;
  }

 private:
  const void* find(const std::type_info& type) const;

  std::string message_;
  std::string detail_;
  std::shared_ptr<const void> kind_;
  const std::type_info* kind_type_ = nullptr;
  std::shared_ptr<const Error> cause_;
};

/// The kind of a failed system call.
struct Errno {
  int value;
};

/// "no such file or directory", of the kind Errno.
Error SystemError(int number);

/// "open /etc/vesk.conf: no such file or directory", of the kind Errno.
Error SystemError(std::string_view operation, std::string_view path, int number);

/// The verb that prints a cause after a phrase: "%v", or "%+v" while errors are detailed.
std::string_view ErrorFormat();
void SetDetailedErrors(bool detailed);

/// Ends the process over a broken invariant. Nothing that comes from outside may lead here.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace vesk
