#pragma once

#include <glibmm/main.h>

#include <functional>

namespace tirel::auto_theme {

/// Runs the main loop until `condition` holds. Returns false if a minute was not enough.
inline bool run_until(const std::function<bool()>& condition) {
  bool late = false;
  sigc::connection deadline =
      Glib::signal_timeout().connect_seconds([&late] { return late = true; }, 60);
  while (!condition() && !late) Glib::MainContext::get_default()->iteration(/*may_block=*/true);
  deadline.disconnect();
  return !late;
}

/// Dispatches what is ready now, without waiting.
inline void run_pending() { Glib::MainContext::get_default()->iteration(/*may_block=*/false); }

}  // namespace tirel::auto_theme
