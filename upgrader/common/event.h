#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "upgrader/common/task.h"

namespace upgrader::common {

/// Something that happens once, which one task awaits: the bridge from a callback to a coroutine.
///
/// Copies share their state, so give the callback a copy. The first `set` or `fail` counts and
/// resumes the task there and then; if the task has gone, it touches nothing. Main loop only.
template <typename T = void>
class Event {
  struct State {
    detail::Outcome<T> outcome;
    bool happened = false;
    detail::Strand* strand = nullptr;
    std::coroutine_handle<> waiter;
  };

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() { state_->waiter = {}; }

    bool await_ready() const { return state_->happened; }
    template <typename U>
    void await_suspend(std::coroutine_handle<detail::Promise<U>> waiter) {
      state_->strand = waiter.promise().strand;
      state_->waiter = waiter;
    }
    T await_resume() { return state_->outcome.take(); }

   private:
    std::shared_ptr<State> state_;
  };

 public:
  /// Takes the value, or nothing for an `Event<>`.
  template <typename... Value>
  void set(Value&&... value) const {
    if (state_->happened) return;
    if constexpr (!std::is_void_v<T>) state_->outcome.return_value(std::forward<Value>(value)...);
    happen();
  }

  /// Makes the `co_await` throw a copy of the error.
  template <typename Error>
  void fail(const Error& error) const {
    if (state_->happened) return;
    state_->outcome.fail(std::make_exception_ptr(error));
    happen();
  }

  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  void happen() const {
    state_->happened = true;
    if (state_->waiter) state_->strand->resume(state_->waiter);
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace upgrader::common
