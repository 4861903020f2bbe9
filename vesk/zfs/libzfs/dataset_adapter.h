/*
 * Declares the libzfs side of DZFSInterface: an adapter that ties a dataset handle to a turn with
 * the library, so that the thread has the library for as long as the dataset is open.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vesk/zfs/libzfs/interface.h"
#include "vesk/zfs/libzfs/library.h"

namespace vesk::zfs::libzfs {

/// Owns a dataset handle of libzfs.
class dZFSAdapter final : public DZFSInterface {
 public:
  // Fails also if the pool's properties cannot be read, even though the dataset itself opened.
  static Result<Handle> Open(const Library& library, const std::string& name);

  /// Opens what was just made. If that fails it is destroyed again, since nobody would know of it.
  static Result<Handle> OpenNew(const Library& library, const std::string& name);

  // Takes over `handle` and closes it in the end. Copying `library` begins a nested turn, so the
  // caller's own may end first.
  dZFSAdapter(const Library& library, zfs_handle_t* handle)
      : library_(library), handle_(handle, zfs_close) {}

  DatasetType Type() const override;
  Property GetProperty(Prop prop) const override;
  Result<Property> GetUserProperty(const char* name) const override;
  std::uint64_t CreationOrder() const override;
  Result<Pool> GetPool() const override;
  Result<> Children(const Visitor& visit) override;
  Result<std::vector<std::string>> Clones() override;
  Result<> SetProperty(Prop prop, const std::string& value) override;
  Result<> SetUserProperty(const char* name, const std::string& value) override;
  Result<> SetUserProperties(const UserProperties& properties) override;
  Result<> InheritProperty(const char* name) override;
  Result<Handle> Clone(const std::string& target, const NativeProperties& native,
                       const UserProperties& user) override;
  Result<> Promote() override;
  Result<> Destroy() override;
  Result<> Mount() override;

 private:
  using Iterator = int (*)(zfs_handle_t*, zfs_iter_f, void*);

  Result<> set(const char* name, const std::string& value);
  // Stops at the visitor's first error and returns it.
  Result<> walk(Iterator iterate, const Visitor& visit);

  // Must stay above handle_: members are destroyed in reverse, so the dataset is closed while the
  // turn still lasts.
  Library library_;
  std::unique_ptr<zfs_handle_t, decltype(&zfs_close)> handle_;
};

}  // namespace vesk::zfs::libzfs
