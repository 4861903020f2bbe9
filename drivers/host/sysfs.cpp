/*
 * Keeps the class tree in one map from path to Node, and plays both sides of it. Drivers fill and
 * empty the map through class_create, device_create and their counterparts, while the functions
 * that read and write by path look up a node and call the driver's hook for it. The lock covers
 * the map alone: find hands back a copy and lets go, so hooks and the watcher run without it and
 * may come back into these functions. A class has to outlive its devices, which class_destroy
 * checks.
 */
#include "drivers/host/sysfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"
#include "drivers/host/memory.h"

namespace host::sysfs {
namespace {

constexpr std::size_t kPageSize = 4096;

/// A class, a device or one of its files.
struct Node {
  // Null for a class. A device's own node and those of its files share one owner, which is how
  // device_unregister finds them all.
  device* owner = nullptr;
  int mode = 0;
  // At most one of text and binary is set. A class or a device has neither, so reading its path
  // gives -ENOENT.
  device_attribute* text = nullptr;
  bin_attribute* binary = nullptr;
  std::size_t size = 0;
};

std::mutex tree_lock;
std::map<std::string, Node> tree;
// There is room for one callback: a new Watch replaces it and the end of a Watch clears it, so
// only one may live at a time.
Watch::Callback watcher;

std::optional<Node> find(const std::string& path) {
  const std::lock_guard lock(tree_lock);
  const auto found = tree.find(path);
  return found == tree.end() ? std::nullopt : std::optional(found->second);
}

bool add(const std::string& path, Node node) {
  const std::lock_guard lock(tree_lock);
  // An existing entry is left as it was, and the false result tells the caller of the duplicate.
  return tree.emplace(path, node).second;
}

void add_files(const std::string& path, device* owner, const attribute_group& group) {
  for (attribute** each = group.attrs; each && *each; ++each) {
    add(path + "/" + (*each)->name, {.owner = owner,
                                     .mode = (*each)->mode,
                                     .text = reinterpret_cast<device_attribute*>(*each)});
  }
  for (bin_attribute** each = group.bin_attrs; each && *each; ++each) {
    add(path + "/" + (*each)->attr.name,
        {.owner = owner, .mode = (*each)->attr.mode, .binary = *each, .size = (*each)->size});
  }
}

/// How much of a transfer at `offset`, which lies within a binary file, reaches its driver.
std::size_t fitting(const Node& node, loff_t offset, std::size_t count) {
  if (node.size == 0) return count;
  // With a size of 256, a transfer of 16 bytes at offset 250 comes down to 6. The callers have
  // already turned away offsets below 0 or from the size on, so the subtraction cannot wrap.
  return std::min(count, node.size - static_cast<std::size_t>(offset));
}

std::string path_of(const device* owner) {
  const std::lock_guard lock(tree_lock);
  // Several nodes can have this owner. The map is sorted and the device's path is a prefix of its
  // files' paths, so the device's own node is met first.
  const auto found =
      std::ranges::find(tree, owner, [](const auto& entry) { return entry.second.owner; });
  require(found != tree.end(), "an unknown device was removed");
  return found->first;
}

}  // namespace

bool exists(const std::string& path) { return find(path).has_value(); }

std::map<std::string, int> list(const std::string& device_path) {
  // The slash keeps a device "x/a1" from picking up the files of "x/a10".
  const std::string prefix = device_path + "/";
  const std::lock_guard lock(tree_lock);
  std::map<std::string, int> modes;
  for (const auto& [path, node] : tree) {
    if (path.starts_with(prefix)) modes[path.substr(prefix.size())] = node.mode;
  }
  return modes;
}

std::expected<std::string, ssize_t> read(const std::string& path) {
  const auto node = find(path);
  if (!node || !node->text) return std::unexpected(-ENOENT);
  if (!node->text->show) return std::unexpected(-EACCES);
  const ModuleCall call;
  std::vector<char> page(kPageSize);
  const ssize_t length = node->text->show(node->owner, node->text, page.data());
  if (length < 0) return std::unexpected(length);
  // sysfs_emit returns the length that the text would have had, even when it was cut off at the
  // page, so an overlong text is caught here.
  require(std::cmp_less(length, kPageSize), "an attribute showed more than a page");
  return std::string(page.data(), length);
}

ssize_t write(const std::string& path, const std::string& text) {
  const auto node = find(path);
  if (!node || !node->text) return -ENOENT;
  if (!node->text->store) return -EACCES;
  const ModuleCall call;
  return node->text->store(node->owner, node->text, text.c_str(), text.size());
}

// An unknown path throws std::bad_optional_access.
std::size_t size(const std::string& path) { return find(path).value().size; }

ssize_t read_at(const std::string& path, loff_t offset, std::span<std::uint8_t> bytes) {
  const auto node = find(path);
  if (!node || !node->binary) return -ENOENT;
  if (offset < 0) return -EINVAL;
  if (node->size && std::cmp_greater_equal(offset, node->size)) return 0;
  const std::size_t count = fitting(*node, offset, bytes.size());
  if (count == 0) return 0;
  const ModuleCall call;
  return node->binary->read(nullptr, &node->owner->kobj, node->binary,
                            reinterpret_cast<char*>(bytes.data()), offset, count);
}

ssize_t write_at(const std::string& path, loff_t offset, std::span<const std::uint8_t> bytes) {
  const auto node = find(path);
  if (!node || !node->binary) return -ENOENT;
  if (offset < 0) return -EINVAL;
  if (node->size && std::cmp_greater_equal(offset, node->size)) return -EFBIG;
  const std::size_t count = fitting(*node, offset, bytes.size());
  if (count == 0) return 0;
  const ModuleCall call;
  // The driver's hook gets a copy that it may change, since the caller's bytes are const.
  std::vector<char> copy(bytes.begin(), bytes.begin() + count);
  return node->binary->write(nullptr, &node->owner->kobj, node->binary, copy.data(), offset,
                             copy.size());
}

Watch::Watch(Callback callback) { watcher = std::move(callback); }

Watch::~Watch() { watcher = nullptr; }

}  // namespace host::sysfs

namespace sysfs = host::sysfs;

device_class* class_create(void*, const char* name) {
  auto* cls = host::allocate<device_class>(GFP_KERNEL, "a device class");
  if (!cls) return static_cast<device_class*>(ERR_PTR(-ENOMEM));
  cls->name = name;
  host::require(sysfs::add(name, {}), "a device class was created twice");
  return cls;
}

void class_destroy(device_class* cls) {
  // list takes tree_lock itself and the mutex is not recursive, so this check has to come before
  // the lock is taken below.
  host::require(sysfs::list(cls->name).empty(), "a device class was destroyed before its devices");
  const std::lock_guard lock(sysfs::tree_lock);
  sysfs::tree.erase(cls->name);
  kfree(cls);
}

device* device_create(device_class* cls, device*, dev_t, void* driver_data, const char* format,
                      ...) {
  auto* dev = host::allocate<device>(GFP_KERNEL, "a class device");
  if (!dev) return static_cast<device*>(ERR_PTR(-ENOMEM));
  dev->driver_data = driver_data;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(dev->kobj.name, sizeof dev->kobj.name, format, arguments);
  va_end(arguments);

  const std::string path = std::string(cls->name) + "/" + dev->kobj.name;
  // The path is claimed before any file is added, so a duplicate name leaves the first device and
  // its files untouched.
  if (!sysfs::add(path, {.owner = dev})) {
    kfree(dev);
    return static_cast<device*>(ERR_PTR(-EEXIST));
  }
  for (auto** group = cls->dev_groups; group && *group; ++group) {
    sysfs::add_files(path, dev, **group);
  }
  // The files are in place and the lock is free, so the watcher can use the device at once.
  if (sysfs::watcher) sysfs::watcher(sysfs::Event::kAdded, path);
  return dev;
}

void device_unregister(device* dev) {
  host::might_sleep();
  // The nodes are still in the tree, so the watcher can use the files one last time. This also has
  // to precede the lock, which path_of takes for itself.
  if (sysfs::watcher) sysfs::watcher(sysfs::Event::kLeaving, sysfs::path_of(dev));
  const std::lock_guard lock(sysfs::tree_lock);
  std::erase_if(sysfs::tree, [dev](const auto& entry) { return entry.second.owner == dev; });
  kfree(dev);
}

int sysfs_emit(char* page, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(page, sysfs::kPageSize, format, arguments);
  va_end(arguments);
  return length;
}
