#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "drivers/host/kernel.h"

/// /sys/class, as user space sees it. A path is "class/device" or "class/device/file". An error is
/// a negative number.
namespace host::sysfs {

bool exists(const std::string& path);

/// The mode of each of a device's files.
std::map<std::string, int> list(const std::string& device_path);

std::expected<std::string, ssize_t> read(const std::string& path);
ssize_t write(const std::string& path, const std::string& text);

/// Binary files, as the kernel serves them. Their size is the attribute's when the file was made,
/// and 0 sets no limit. A read from the size on gets 0 bytes, and a write -EFBIG; a transfer that
/// runs past the end is cut short there, and one of 0 bytes ends at once. The driver sees none of
/// these, nor a negative offset, which is -EINVAL.
std::size_t size(const std::string& path);
ssize_t read_at(const std::string& path, loff_t offset, std::span<std::uint8_t> bytes);
ssize_t write_at(const std::string& path, loff_t offset, std::span<const std::uint8_t> bytes);

enum class Event { kAdded, kLeaving };

/// While it lives, is told of each device at the first and at the last moment that user space
/// could use it: inside the driver's call that adds or removes it.
class Watch {
 public:
  using Callback = std::function<void(Event, const std::string& device_path)>;

  explicit Watch(Callback callback);
  Watch(const Watch&) = delete;
  ~Watch();
};

}  // namespace host::sysfs
