// The other tests lean on the host to catch a module's mistakes. Here each mistake is made.

#include <gtest/gtest.h>

#include <optional>

#include "drivers/host/context.h"
#include "drivers/host/hardware.h"
#include "drivers/host/module.h"
#include "drivers/host/sysfs.h"

namespace {

constexpr unsigned kIrq = 3;

// The locks are shared by the table's entries, and several leave them locked. That does not reach
// the next entry, because EXPECT_DEATH runs each mistake in a child process.
spinlock_t spin = {HOST_LOCK_INIT};
mutex sleeping = {HOST_LOCK_INIT};

/// Interrupts from the first write onwards.
struct Doorbell : host::Device {
  void read(unsigned, std::span<std::uint8_t>) override {}
  void write(unsigned, std::span<const std::uint8_t>) override { rung = true; }
  bool interrupting() const override { return rung; }
  // Nothing clears this, so the device goes on interrupting after its handler has run.
  bool rung = false;
};

irqreturn_t lock_and_ignore(int, void*) {
  spin_lock(&spin);
  spin_unlock(&spin);
  return IRQ_HANDLED;
}

// With true, the write raises the interrupt while spin is held, and the handler takes the same
// lock again. With false, the handler returns but the device keeps its request up, so the
// interrupt repeats without end.
template <bool kHoldingItsLock>
void ring_doorbell() {
  Doorbell doorbell;
  const host::Slot slot(doorbell, {.first_port = 0x10, .ports = 1, .irq = kIrq});
  request_irq(kIrq, lock_and_ignore, 0, "doorbell", nullptr);
  if (kHoldingItsLock) spin_lock(&spin);
  outb(1, 0x10);
}

// The argument is a captureless lambda, so each use becomes a plain function that fits the table.
// What take() obtains is still held when the module is unloaded on return.
template <auto take>
void leak() {
  const host::Module module("lanbase");
  take();
}

const struct {
  const char* fault;
  void (*mistake)();
} kMistakes[] = {
    {"leaked memory", leak<[] { kzalloc(1, GFP_KERNEL); }>},
    {"leaked a socket buffer", leak<[] { netdev_alloc_skb(nullptr, 1); }>},
    {"leaked an interrupt line", leak<[] { request_irq(kIrq, lock_and_ignore, 0, "", nullptr); }>},
    {"freed twice",
     [] {
       void* block = kzalloc(1, GFP_KERNEL);
       kfree(block);
       kfree(block);
     }},
    {"buffer was overrun|use-after-poison",
     [] {
       auto* block = static_cast<char*>(kzalloc(8, GFP_KERNEL));
       // Index 8 is the first byte past the block. Either the host reports it or AddressSanitizer
       // stops at the write, hence the two patterns.
       block[8] = 0;
       kfree(block);
     }},
    {"socket buffer was overrun", [] { skb_put(netdev_alloc_skb(nullptr, 8), 9); }},
    {"taken twice", [] { mutex_lock(&sleeping), mutex_lock(&sleeping); }},
    {"taken twice", ring_doorbell<true>},
    {"before it was initialised", [] { sleeping = {}, mutex_lock(&sleeping); }},
    {"does not hold it", [] { spin_unlock(&spin); }},
    {"returned with a lock held", [] { host::ModuleCall(), mutex_lock(&sleeping); }},
    {"sleeping with a spin lock held", [] { spin_lock(&spin), kzalloc(1, GFP_KERNEL); }},
    {"sleeping with interrupts off", [] { host_irq_save(), mutex_lock(&sleeping); }},
    {"interrupt storm", ring_doorbell<false>},
    {"enabled twice", [] { enable_irq(kIrq); }},
    {"no device's", [] { inb(0x10); }},
    {"may migrate", [] { smp_processor_id(); }},
    {"routing-netlink lock is not held", [] { register_netdevice(nullptr); }},
    {"undefined symbol", [] { const host::Module board_without_its_core("lanboard"); }},
};

TEST(Host, FaultsOnEachMistake) {
  for (const auto& [fault, mistake] : kMistakes) EXPECT_DEATH(mistake(), fault);
}

struct Transfer {
  loff_t offset;
  std::size_t count;
  bool operator==(const Transfer&) const = default;
};

// Stays empty when the host answers a request without calling the driver.
std::optional<Transfer> reached;

/// Moves all that it is given, and says what that was.
ssize_t transfer(file*, kobject*, bin_attribute*, char*, loff_t offset, std::size_t count) {
  reached = {offset, count};
  return static_cast<ssize_t>(count);
}

TEST(Host, ServesABinaryFileAsTheKernelDoes) {
  // With a size of 8, a request for 100 bytes at offset 5 is cut to 8 - 5 = 3 before the callback
  // sees it. At the end a read gives 0 but a write -EFBIG, and past it even an empty write fails.
  // A size of 0 means no limit, so offset 100 goes through untouched.
  const struct {
    std::size_t size;
    bool write;
    Transfer asked;
    ssize_t result;
    std::optional<Transfer> reached;
  } cases[] = {
      {8, false, {0, 8}, 8, Transfer{0, 8}},
      {8, false, {5, 100}, 3, Transfer{5, 3}},
      {8, false, {8, 1}, 0, {}},
      {8, false, {2, 0}, 0, {}},
      {8, true, {5, 100}, 3, Transfer{5, 3}},
      {8, true, {8, 1}, -EFBIG, {}},
      {8, true, {9, 0}, -EFBIG, {}},
      {8, true, {2, 0}, 0, {}},
      {8, true, {-1, 1}, -EINVAL, {}},
      {0, false, {100, 4}, 4, Transfer{100, 4}},
      {0, true, {100, 4}, 4, Transfer{100, 4}},
  };
  // Binds the last member as expected, since the name reached would hide the global that the
  // callback fills in.
  for (const auto& [size, write, asked, result, expected] : cases) {
    SCOPED_TRACE(testing::Message()
                 << size << (write ? " write " : " read ") << asked.offset << "+" << asked.count);
    bin_attribute data = {
        .attr = {"data", 0644}, .size = size, .read = transfer, .write = transfer};
    bin_attribute* files[] = {&data, nullptr};
    const attribute_group group = {.attrs = nullptr, .bin_attrs = files};
    const attribute_group* groups[] = {&group, nullptr};
    device_class* cls = class_create(nullptr, "files");
    // Has to be set before device_create, which makes the files from the class's groups.
    cls->dev_groups = groups;
    device* dev = device_create(cls, nullptr, 0, nullptr, "file0");

    std::vector<std::uint8_t> bytes(asked.count);
    reached.reset();
    EXPECT_EQ(write ? host::sysfs::write_at("files/file0/data", asked.offset, bytes)
                    : host::sysfs::read_at("files/file0/data", asked.offset, bytes),
              result);
    EXPECT_EQ(reached, expected);
    // The attributes are locals of this pass, so the device must go before they do, and the class
    // after its device.
    device_unregister(dev);
    class_destroy(cls);
  }
}

}  // namespace
