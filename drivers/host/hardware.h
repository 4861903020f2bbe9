#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "drivers/host/kernel.h"

namespace host {

/// Anything that sits on I/O ports and may drive an interrupt line.
class Device {
 public:
  virtual ~Device() = default;

  /// One access for each byte, all to the port at `offset` from the device's first.
  virtual void read(unsigned offset, std::span<std::uint8_t> bytes) = 0;
  virtual void write(unsigned offset, std::span<const std::uint8_t> bytes) = 0;

  virtual bool interrupting() const { return false; }
};

struct Wiring {
  unsigned long first_port;
  unsigned ports;
  std::optional<unsigned> irq;
};

/// Keeps a device plugged in. Plug and unplug only while no other thread is in a module, and
/// drive a device that has an interrupt line from one thread.
class Slot {
 public:
  Slot(Device& device, Wiring wiring);
  Slot(const Slot&) = delete;
  ~Slot();
};

/// Runs the handler of each enabled line for as long as its device asserts it. The host does this
/// after every port access and whenever interrupts come back on, so that a handler breaks in at
/// every point where a driver has not kept it out. Call it after changing a device from outside.
void deliver_interrupts();

/// Runs a line's handler once, whatever its device says, as another device on the line might.
irqreturn_t raise_interrupt(unsigned irq);

}  // namespace host
