#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace upgrader::common {

template <typename T = void>
class Task;

namespace detail {

class Strand;

/// A value or an exception, once there is one.
template <typename T>
class Outcome {
 public:
  void return_value(T value) { value_.emplace(std::move(value)); }
  void fail(std::exception_ptr failure) { failure_ = std::move(failure); }
  T take() {
    if (!value_) std::rethrow_exception(failure_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr failure_;
};

template <>
class Outcome<void> {
 public:
  void return_void() {}
  void fail(std::exception_ptr failure) { failure_ = std::move(failure); }
  void take() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

template <typename T>
struct Promise : Outcome<T> {
  struct ReturnToCaller : std::suspend_always {
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
      return self.promise().caller;
    }
  };

  Task<T> get_return_object() {
    return Task<T>(std::coroutine_handle<Promise>::from_promise(*this));
  }
  std::suspend_always initial_suspend() { return {}; }
  ReturnToCaller final_suspend() noexcept { return {}; }
  void unhandled_exception() { this->fail(std::current_exception()); }

  Strand* strand = nullptr;
  std::coroutine_handle<> caller = std::noop_coroutine();
};

}  // namespace detail

/// A coroutine on the main loop. It starts when another task awaits it or a TaskScope spawns it,
/// and hands its result or its exception to the awaiter. What its reference parameters name must
/// outlive it, which holds for temporaries inside the `co_await` expression.
template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;

  explicit Task(std::coroutine_handle<promise_type> frame) : frame_(frame) {}
  Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (frame_) frame_.destroy();
  }

  bool await_ready() const { return false; }
  template <typename U>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<detail::Promise<U>> caller) {
    frame_.promise().strand = caller.promise().strand;
    frame_.promise().caller = caller;
    return frame_;
  }
  T await_resume() { return frame_.promise().take(); }

 private:
  friend class detail::Strand;

  std::coroutine_handle<promise_type> frame_;
};

namespace detail {

/// A spawned task together with the tasks that it awaits.
class Strand : public std::enable_shared_from_this<Strand> {
 public:
  explicit Strand(Task<> root) : root_(std::move(root)) {}

  void start();
  /// Keeps the strand alive until it waits again, even if its scope goes meanwhile.
  void resume(std::coroutine_handle<> frame);
  bool done() const { return root_.frame_.done(); }

 private:
  Task<> root_;
};

}  // namespace detail

/// Owns the tasks that nobody awaits. Make it the last member of the object they work on.
///
/// When the scope goes, a waiting task is unwound where it stands: its locals are destroyed and it
/// never resumes. A task that destroys its own scope, say by emitting a signal, runs on until it
/// next waits, and must leave the owner alone from then on.
class TaskScope {
 public:
  TaskScope() = default;
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  /// Runs the task up to its first wait. An exception that escapes it is logged as a critical.
  void spawn(Task<> task);
  /// Ends the tasks as the scope's destruction would.
  void cancel() { std::exchange(strands_, {}); }

 private:
  std::vector<std::shared_ptr<detail::Strand>> strands_;
};

}  // namespace upgrader::common
