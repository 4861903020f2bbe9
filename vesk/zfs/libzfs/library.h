#pragma once

#include <libzfs.h>

#include "vesk/base/result.h"
#include "vesk/zfs/libzfs/interface.h"

namespace vesk::zfs::libzfs {

/// A thread's turn with the process's libzfs handle, which is not safe to share. Turns nest, and
/// all within the outermost one see the same reading of the mount table.
class Library {
 public:
  /// Waits for the turn, and opens the library if that has not yet succeeded.
  static Result<Library> Open();

  /// A copy is a turn of its own, nested in this one.
  Library(const Library&) : Library() {}
  Library& operator=(const Library&) = delete;
  ~Library();

  libzfs_handle_t* Get() const;

  /// The library remembers a pool's state and properties for ever; this makes it ask again. It does
  /// nothing in a nested turn, where an open dataset may point at what it remembers.
  void ForgetPools() const;

  Error LastError() const;

  /// Turns the status of a library call into a result.
  Result<> Check(int status) const { return status == 0 ? Result<>() : LastError(); }

  Result<Pool> ReadPool(zpool_handle_t* pool) const;

 private:
  Library();
};

/// Refuses a name or a value that the library would silently cut short at a NUL.
Result<> checkNoNul(const std::string& text);

/// Refuses, as checkNoNul does, a dataset's or snapshot's name, and one longer than ZFS takes, on
/// which some of the library's calls abort the process.
Result<> checkName(const std::string& name);

/// Properties in the form that the library takes.
class PropertyList {
 public:
  explicit PropertyList(const NativeProperties& properties);
  explicit PropertyList(const UserProperties& properties);

  /// Both kinds in one list. A value with a NUL is refused.
  static Result<PropertyList> Of(const NativeProperties& native, const UserProperties& user);

  nvlist_t* Get() const { return list_.get(); }

 private:
  std::unique_ptr<nvlist_t, decltype(&nvlist_free)> list_{fnvlist_alloc(), nvlist_free};
};

}  // namespace vesk::zfs::libzfs
