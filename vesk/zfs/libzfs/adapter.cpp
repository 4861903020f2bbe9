/*
 * Opens, creates and snapshots datasets, reads pools and makes random IDs on top of the process's
 * one libzfs handle. Whatever talks to ZFS first takes a Library turn, and the dataset handles it
 * returns hold nested turns of their own, so the thread keeps the library until the last of them
 * is closed. The calls that open or make datasets by name check the names first. New datasets are
 * opened through OpenNew, which destroys again what it cannot open.
 */
#include "vesk/zfs/libzfs/adapter.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <tuple>

#include "vesk/zfs/libzfs/dataset_adapter.h"
#include "vesk/zfs/libzfs/library.h"

namespace vesk::zfs::libzfs {
namespace {

using PoolHandle = std::unique_ptr<zpool_handle_t, decltype(&zpool_close)>;

// zpool_iter hands each pool handle over to the callback, which puts it into a PoolHandle at once,
// so it is closed even if the iteration fails later. The callback returns 0 to keep the iteration
// going.
Result<std::vector<PoolHandle>> importedPools(const Library& library) {
  std::vector<PoolHandle> pools;
  const auto collect = [](zpool_handle_t* pool, void* data) {
    static_cast<std::vector<PoolHandle>*>(data)->emplace_back(pool, zpool_close);
    return 0;
  };
  VESK_TRY(library.Check(zpool_iter(library.Get(), collect, &pools)));
  return pools;
}

/// Whether a pool's root failed to open because the pool is faulted, suspended or just exported.
/// An unplugged backup disk must not keep us from the other pools.
bool isOutOfService(zpool_handle_t* pool, const Error& error) {
  // The kinds of error cover what the state alone may not show, such as a pool exported after it
  // was listed.
  return zpool_get_state(pool) == POOL_STATE_UNAVAIL || error.Is<PoolUnavailable>() ||
         error.Is<NotFound>();
}

}  // namespace

Result<Handle> Adapter::DatasetOpen(const std::string& name) {
  VESK_TRY(checkName(name));
  const auto library = VESK_TRY(Library::Open());
  return dZFSAdapter::Open(library, name);
}

Result<> Adapter::DatasetOpenAll(const Visitor& visit) {
  const auto library = VESK_TRY(Library::Open());
  // Has to come before the pools are listed, or a remembered state could decide which of them
  // count as out of service.
  library.ForgetPools();
  // Not zfs_iter_root: that drops a pool without a word, whatever kept its root from opening.
  const auto pools = VESK_TRY(importedPools(library));
  // A pool's root dataset bears the pool's name. Each root is closed before the next is opened,
  // and the pools are closed before the turn ends, because `library` is declared before them.
  for (const auto& pool : pools) {
    const auto root = dZFSAdapter::Open(library, zpool_get_name(pool.get()));
    if (root) {
      VESK_TRY(visit(**root));
    } else if (!isOutOfService(pool.get(), root.error())) {
      return root.error();
    }
  }
  return {};
}

Result<Handle> Adapter::DatasetCreate(const std::string& name, DatasetType type,
                                      const NativeProperties& native, const UserProperties& user) {
  VESK_TRY(checkName(name));
  const auto properties = VESK_TRY(PropertyList::Of(native, user));
  const auto library = VESK_TRY(Library::Open());
  // The cast holds because dataset_adapter.cpp asserts that both enums use the same numbers.
  VESK_TRY(library.Check(
      zfs_create(library.Get(), name.c_str(), static_cast<zfs_type_t>(type), properties.Get())));
  return dZFSAdapter::OpenNew(library, name);
}

Result<Handle> Adapter::DatasetSnapshot(const std::string& name, const UserProperties& properties) {
  VESK_TRY(checkName(name));
  const auto library = VESK_TRY(Library::Open());
  // B_FALSE leaves out the datasets below.
  VESK_TRY(library.Check(
      zfs_snapshot(library.Get(), name.c_str(), B_FALSE, PropertyList(properties).Get())));
  return dZFSAdapter::OpenNew(library, name);
}

Result<std::vector<Handle>> Adapter::DatasetSnapshots(const std::vector<std::string>& names,
                                                      const UserProperties& properties) {
  // The request is the set of keys, so a name given twice makes one entry.
  const std::unique_ptr<nvlist_t, decltype(&nvlist_free)> list(fnvlist_alloc(), nvlist_free);
  for (const auto& name : names) {
    VESK_TRY(checkName(name));
    fnvlist_add_boolean(list.get(), name.c_str());
  }
  const auto library = VESK_TRY(Library::Open());
  VESK_TRY(
      library.Check(zfs_snapshot_nvl(library.Get(), list.get(), PropertyList(properties).Get())));

  // A snapshot that does not open is destroyed again, and then nobody would know of the others.
  std::vector<Handle> handles;
  std::optional<Error> failure;
  // Goes on after a failure, so that the later snapshots also get handles to destroy them with. If
  // the second of three does not open, OpenNew destroys it, the loop below destroys the first and
  // third, and the caller gets the second's error.
  for (const auto& name : names) {
    if (auto handle = dZFSAdapter::OpenNew(library, name)) {
      handles.push_back(*std::move(handle));
    } else if (!failure) {
      failure = std::move(handle).error();
    }
  }
  if (!failure) return handles;
  for (const auto& made : handles) std::ignore = made->Destroy();
  return *std::move(failure);
}

// Answers false as well when the library cannot be opened.
bool Adapter::IsMounted(const std::string& name) {
  const auto library = Library::Open();
  return library && is_mounted(library->Get(), name.c_str(), nullptr) == B_TRUE;
}

Result<Pool> Adapter::PoolOpen(const std::string& name) {
  const auto library = VESK_TRY(Library::Open());
  const PoolHandle pool(zpool_open(library.Get(), name.c_str()), zpool_close);
  if (!pool) return library.LastError();
  return library.ReadPool(pool.get());
}

std::string Adapter::GenerateID(std::size_t count) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex mutex;
  static std::mt19937_64 generator(std::chrono::system_clock::now().time_since_epoch().count());

  // All threads share the one generator, and each draw changes it. The bounds of the distribution
  // are inclusive: 36 characters give indexes 0 to 35.
  const std::scoped_lock lock(mutex);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id(count, '\0');
  for (char& character : id) character = kAlphabet[pick(generator)];
  return id;
}

}  // namespace vesk::zfs::libzfs
