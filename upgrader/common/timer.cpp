/*
 * Ends a nap by a one-shot timeout on the main loop.
 */
#include "upgrader/common/timer.h"

#include <glibmm/main.h>

#include "upgrader/common/event.h"

namespace upgrader::common {

Task<> MainLoopTimer::nap(std::chrono::milliseconds interval) {
  const Event<> fired;
  // The copy keeps the event usable if the nap is unwound first.
  Glib::signal_timeout().connect_once([fired] { fired.set(); },
                                      static_cast<unsigned>(interval.count()));
  co_await fired;
}

}  // namespace upgrader::common
