#pragma once

#include <sigc++/signal.h>

namespace upgrader::widgets {

/// A signal whose handler may destroy it. A plain one survives that too, but leaks its connections.
template <typename Signature>
class Signal : public sigc::signal<Signature> {
 public:
  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() { this->clear(); }
};

}  // namespace upgrader::widgets
