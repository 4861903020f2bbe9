/*
 * Simulates port I/O and interrupt lines. A port access finds its device on the bus by port range,
 * passes the bytes on and then delivers interrupts. Delivery walks the bus and runs the handler of
 * each enabled line whose device asserts it, unless the calling thread has interrupts off. The bus
 * and the lines are shared by all threads and have no lock here.
 */
#include "drivers/host/hardware.h"

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"
#include "drivers/host/memory.h"

namespace host {
namespace {

constexpr int kStormLength = 1000;

struct Plugged {
  const Slot* slot;
  Device* device;
  Wiring wiring;
};

// A line is free while its handler is null. `disabled` counts nested disables, and the handler
// runs only at zero.
struct Line {
  irq_handler_t handler = nullptr;
  void* cookie = nullptr;
  int disabled = 0;
  bool in_handler = false;
};

std::vector<Plugged> bus;
std::array<Line, 16> lines;

const Plugged& device_at(unsigned long port) {
  for (const Plugged& plugged : bus) {
    // The subtraction is unsigned, so one comparison checks both ends. With 16 ports from 0x300,
    // port 0x30f gives 15 and matches, while 0x2ff wraps to a huge value and does not.
    if (port - plugged.wiring.first_port < plugged.wiring.ports) return plugged;
  }
  fault("access to port " + std::to_string(port) + ", which is no device's");
}

void serve(const Device& device, unsigned irq) {
  const Line& line = lines.at(irq);
  // All of this is tested again after each call, since the handler may quiet the device, disable
  // the line or free it.
  for (int calls = 0; line.handler && line.disabled == 0 && device.interrupting(); ++calls) {
    require(calls < kStormLength, "an interrupt storm");
    raise_interrupt(irq);
  }
}

}  // namespace

Slot::Slot(Device& device, Wiring wiring) { bus.push_back({this, &device, wiring}); }

Slot::~Slot() {
  std::erase_if(bus, [this](const Plugged& plugged) { return plugged.slot == this; });
}

void deliver_interrupts() {
  if (context().interrupts_off) return;
  for (const Plugged& plugged : bus) {
    if (plugged.wiring.irq) serve(*plugged.device, *plugged.wiring.irq);
  }
}

// Call it with interrupts on: it leaves them on, and `call` faults if that differs from the state
// at the start.
irqreturn_t raise_interrupt(unsigned irq) {
  Line& line = lines.at(irq);
  require(line.handler && line.disabled == 0, "an interrupt was raised on a disabled line");
  const ModuleCall call;
  // With interrupts off, port accesses inside the handler cannot start another delivery.
  line.in_handler = context().interrupts_off = true;
  const irqreturn_t result = line.handler(static_cast<int>(irq), line.cookie);
  require(context().interrupts_off, "a handler switched interrupts on");
  line.in_handler = context().interrupts_off = false;
  return result;
}

}  // namespace host

using host::lines;

void insb(unsigned long port, void* bytes, unsigned long count) {
  const auto& [slot, device, wiring] = host::device_at(port);
  device->read(port - wiring.first_port, {static_cast<u8*>(bytes), count});
  host::deliver_interrupts();
}

void outsb(unsigned long port, const void* bytes, unsigned long count) {
  const auto& [slot, device, wiring] = host::device_at(port);
  device->write(port - wiring.first_port, {static_cast<const u8*>(bytes), count});
  host::deliver_interrupts();
}

u8 inb(unsigned long port) {
  u8 byte = 0;
  insb(port, &byte, 1);
  return byte;
}

void outb(u8 byte, unsigned long port) { outsb(port, &byte, 1); }

int request_irq(unsigned irq, irq_handler_t handler, unsigned long, const char*, void* cookie) {
  host::might_sleep();
  if (lines.at(irq).handler) return -EBUSY;
  lines[irq] = {.handler = handler, .cookie = cookie};
  host::hold(&lines[irq], "an interrupt line");
  // A device that already asserts the line gets its handler run before request_irq() returns, so
  // the driver's state must be ready by then.
  host::deliver_interrupts();
  return 0;
}

void free_irq(unsigned irq, void* cookie) {
  host::might_sleep();
  host::require(lines.at(irq).cookie == cookie, "another's interrupt line was freed");
  host::require(lines[irq].disabled == 0, "an interrupt line was left disabled");
  host::release(&lines[irq]);
  lines[irq] = {};
}

void disable_irq_nosync(unsigned irq) { ++lines.at(irq).disabled; }

void disable_irq(unsigned irq) {
  host::require(!lines.at(irq).in_handler, "a handler waited for itself to finish");
  disable_irq_nosync(irq);
}

void enable_irq(unsigned irq) {
  // After two disables, the first enable leaves the count at 1 and the line stays quiet; the
  // second lets a waiting interrupt in.
  host::require(lines.at(irq).disabled-- > 0, "an interrupt line was enabled twice");
  host::deliver_interrupts();
}
