#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "vesk/base/context.h"
#include "vesk/daemon/timeline.h"

namespace vesk::daemon {

/// The read-write request lock together with what it guards, which is reached through it alone.
template <class Model>
class RequestLock {
 public:
  /// The model, locked for as long as this lives.
  template <class T, class Lock>
  class [[nodiscard]] Held {
   public:
    Held(T& model, Lock lock) : model_(model), lock_(std::move(lock)) {}

    T& operator*() const { return model_; }
    T* operator->() const { return &model_; }

   private:
    T& model_;
    Lock lock_;
  };
  using Reading = Held<const Model, std::shared_lock<std::shared_mutex>>;
  using Writing = Held<Model, std::unique_lock<std::shared_mutex>>;

  RequestLock(Model model, Timeline& timeline) : model_(std::move(model)), timeline_(timeline) {}

  Reading Read(const Context& ctx) {
    const Timeline::Span waiting(timeline_, ctx, "wait for read lock");
    const std::scoped_lock turn(turnstile_);
    return {model_, std::shared_lock(mutex_)};
  }

  Writing Write(const Context& ctx) {
    const Timeline::Span waiting(timeline_, ctx, "wait for write lock");
    const std::scoped_lock turn(turnstile_);
    return {model_, std::unique_lock(mutex_)};
  }

 private:
  Model model_;
  Timeline& timeline_;
  std::shared_mutex mutex_;

  /// A waiting writer holds this and so keeps new readers out. Anybody may read, and overlapping
  /// reads would otherwise put off every change for ever.
  std::mutex turnstile_;
};

}  // namespace vesk::daemon
