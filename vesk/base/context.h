#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <typeinfo>
#include <utility>

#include "vesk/base/error.h"

namespace vesk {

/// Cancels a context and those derived from it. Safe from any thread, any number of times.
using CancelFunc = std::function<void()>;

/// The kind of error with which cancelled work ends.
struct Cancellation {};

/// "context canceled", of the kind Cancellation.
Error CancellationError();

/// What travels with one request: its values, each found by its type, and its cancellation.
/// Cheap to copy and safe to share between threads; a copy keeps the values alive.
class Context {
 public:
  /// The background context, which carries no values and is never cancelled.
  Context() = default;

  /// A child that also carries `value`, in place of any earlier one of its type.
  template <class T>
  Context With(T value) const {
    return with(typeid(T), std::make_shared<const T>(std::move(value)));
  }

  /// The value of that type, or null.
  template <class T>
  const T* Get() const {
    return static_cast<const T*>(find(typeid(T)));
  }

  /// A child that is cancelled by the returned function, or with this context.
  std::pair<Context, CancelFunc> WithCancel() const;

  bool Cancelled() const { return token_.stop_requested(); }

  /// The cancellation, for a std::stop_callback or a wait on a std::condition_variable_any.
  const std::stop_token& Token() const { return token_; }

 private:
  struct Value;

  Context with(const std::type_info& type, std::shared_ptr<const void> value) const;
  const void* find(const std::type_info& type) const;

  std::shared_ptr<const Value> values_;
  std::stop_token token_;
};

}  // namespace vesk
