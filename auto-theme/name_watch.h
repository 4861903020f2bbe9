#pragma once

#include <glib.h>

#include <functional>

namespace tirel::auto_theme {

/// Follows the owner of a name on the system bus for as long as it lives, without starting the
/// service that owns it. The callbacks come from the main loop.
class NameWatch {
 public:
  /// The first of them tells whether the name had an owner when the watch began.
  NameWatch(const char* name, std::function<void()> appeared, std::function<void()> vanished);
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;
  ~NameWatch();

 private:
  std::function<void()> appeared_;
  std::function<void()> vanished_;
  guint id_;
};

}  // namespace tirel::auto_theme
