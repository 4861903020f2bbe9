/*
 * Keeps the process's one libzfs handle and lets one thread at a time use it. A Library object is
 * a lock on the mutex plus a count in `turns`, and the end of the outermost one resets the mount
 * table's cache. Errors are read from the shared handle, so LastError has to be called in the same
 * turn as the failed call and before the next one. The checks and PropertyList prepare what is
 * passed to the library.
 */
#include "vesk/zfs/libzfs/library.h"

#include <array>
#include <cerrno>
#include <mutex>

#include "vesk/base/utf8.h"
#include "vesk/i18n/messages.h"

namespace vesk::zfs::libzfs {
namespace {

// Recursive, since each copy of a Library locks it again on the same thread. It guards the two
// variables below.
std::recursive_mutex mutex;
libzfs_handle_t* handle = nullptr;
int turns = 0;

}  // namespace

Library::Library() {
  mutex.lock();
  ++turns;
}

Library::~Library() {
  // The count is lowered and the cache reset before the unlock, while no other thread can get in.
  if (--turns == 0 && handle != nullptr) {
    // Empties the cache of the mount table, so that the next turn sees what others have mounted.
    libzfs_mnttab_fini(handle);
    libzfs_mnttab_init(handle);
  }
  mutex.unlock();
}

Result<Library> Library::Open() {
  // Returning it makes a copy, which locks before this one unlocks, so the turn has no gap. After
  // a failure the handle stays null, and the next call tries again.
  const Library turn;
  if (handle != nullptr) return turn;
  handle = libzfs_init();
  if (handle == nullptr) return Fail("couldn't open the ZFS library: %s", libzfs_error_init(errno));
  // Without this it reads the whole mount table once for every filesystem.
  libzfs_mnttab_cache(handle, B_TRUE);
  return turn;
}

libzfs_handle_t* Library::Get() const { return handle; }

void Library::ForgetPools() const {
  if (turns == 1) zpool_free_handles(handle);
}

Error Library::LastError() const {
  Error error(libzfs_error_description(handle));
  const int code = libzfs_errno(handle);
  if (code == EZFS_NOENT) return std::move(error).WithKind(NotFound{});
  if (code == EZFS_POOLUNAVAIL) return std::move(error).WithKind(PoolUnavailable{});
  return error;
}

Result<Pool> Library::ReadPool(zpool_handle_t* pool) const {
  const auto read = [&](zpool_prop_t prop) -> Result<std::string> {
    std::array<char, ZPOOL_MAXPROPLEN> text;
    // B_TRUE asks for the literal form: a capacity of "42", not "42%".
    if (zpool_get_prop(pool, prop, text.data(), text.size(), nullptr, B_TRUE) != 0) {
      // The library describes no failure of this call.
      return SystemError("read properties of", zpool_get_name(pool), errno);
    }
    return text.data();
  };
  auto capacity = VESK_TRY(read(ZPOOL_PROP_CAPACITY));
  auto altroot = VESK_TRY(read(ZPOOL_PROP_ALTROOT));
  return Pool{.capacity = std::move(capacity), .altroot = std::move(altroot)};
}

Result<> checkNoNul(const std::string& text) {
  if (text.contains('\0')) return Fail("%q holds a NUL character", Excerpt(text));
  return {};
}

Result<> checkName(const std::string& name) {
  // The limit counts the closing NUL: were it 256, a name of 255 bytes would pass and one of 256
  // would not.
  if (name.size() >= ZFS_MAX_DATASET_NAME_LEN) {
    return Fail("%q is longer than a dataset's name can be: %d bytes, where ZFS takes %d at most",
                Excerpt(name), name.size(), ZFS_MAX_DATASET_NAME_LEN - 1);
  }
  return checkNoNul(name);
}

PropertyList::PropertyList(const NativeProperties& properties) {
  for (const auto& [prop, value] : properties) {
    fnvlist_add_string(Get(), zfs_prop_to_name(static_cast<zfs_prop_t>(prop)), value.c_str());
  }
}

PropertyList::PropertyList(const UserProperties& properties) {
  for (const auto& [name, value] : properties) {
    fnvlist_add_string(Get(), name.c_str(), value.c_str());
  }
}

// Checks everything before it builds the list. User property names hold a colon and native ones do
// not, so neither kind overwrites the other.
Result<PropertyList> PropertyList::Of(const NativeProperties& native, const UserProperties& user) {
  for (const auto& [prop, value] : native) VESK_TRY(checkNoNul(value));
  for (const auto& [name, value] : user) VESK_TRY(checkNoNul(name + value));
  PropertyList list(native);
  for (const auto& [name, value] : user) {
    fnvlist_add_string(list.Get(), name.c_str(), value.c_str());
  }
  return list;
}

}  // namespace vesk::zfs::libzfs
