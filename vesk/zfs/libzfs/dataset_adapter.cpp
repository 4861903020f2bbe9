/*
 * Implements one opened dataset on a libzfs handle. Open and OpenNew make the adapters that
 * callers own, while walk makes a short-lived one for each dataset that an iteration yields and
 * lends it to the visitor. Each adapter holds a Library turn, so its calls and the reading of
 * their errors happen without another thread in between. Changes go through Check, which turns a
 * nonzero status into the library's last error.
 */
#include "vesk/zfs/libzfs/dataset_adapter.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vesk::zfs::libzfs {
namespace {

// Ours are scoped enums and theirs plain C ones, so they compare only as integers.
constexpr bool same(auto ours, int theirs) { return static_cast<int>(ours) == theirs; }

// GetProperty and SetProperty cast a Prop straight to zfs_prop_t. With headers that number them
// otherwise the build stops here, where it would else read or set some other property.
static_assert(same(Prop::kCreation, ZFS_PROP_CREATION) && same(Prop::kMounted, ZFS_PROP_MOUNTED) &&
              same(Prop::kOrigin, ZFS_PROP_ORIGIN) && same(Prop::kName, ZFS_PROP_NAME) &&
              same(Prop::kMountpoint, ZFS_PROP_MOUNTPOINT) &&
              same(Prop::kCanMount, ZFS_PROP_CANMOUNT));
// Type casts from the library's numbers and DatasetCreate casts to them.
static_assert(same(DatasetType::kFilesystem, ZFS_TYPE_FILESYSTEM) &&
              same(DatasetType::kSnapshot, ZFS_TYPE_SNAPSHOT) &&
              same(DatasetType::kVolume, ZFS_TYPE_VOLUME) &&
              same(DatasetType::kBookmark, ZFS_TYPE_BOOKMARK));

// The default case also covers ZPROP_SRC_NONE, the value that GetProperty starts from.
const char* sourceName(zprop_source_t source) {
  switch (source) {
    case ZPROP_SRC_LOCAL:
      return "local";
    case ZPROP_SRC_DEFAULT:
      return "default";
    case ZPROP_SRC_INHERITED:
      return "inherited";
    case ZPROP_SRC_TEMPORARY:
      return "temporary";
    case ZPROP_SRC_RECEIVED:
      return "received";
    default:
      return "none";
  }
}

// Gives zfs_iter_snapshots the signature that walk expects. B_FALSE asks for full handles, not
// ones that know little but their names, and the zeros set no limits on the transaction groups.
int iterateSnapshots(zfs_handle_t* dataset, zfs_iter_f callback, void* data) {
  return zfs_iter_snapshots(dataset, B_FALSE, callback, data, 0, 0);
}

}  // namespace

// ZFS_TYPE_DATASET admits filesystems, volumes and snapshots, but no bookmarks. The adapter owns
// the handle before the pool is read, so a failure there closes it.
Result<Handle> dZFSAdapter::Open(const Library& library, const std::string& name) {
  auto* opened = zfs_open(library.Get(), name.c_str(), ZFS_TYPE_DATASET);
  if (opened == nullptr) return library.LastError();
  Handle handle = std::make_unique<dZFSAdapter>(library, opened);
  // The library would pass over a failure to learn the alternate root, and give wrong mountpoints.
  VESK_TRY(handle->GetPool());
  return handle;
}

// Destroys by name, since there is no handle to do it with. The status of that is dropped: the
// caller gets the error that kept the dataset from opening.
Result<Handle> dZFSAdapter::OpenNew(const Library& library, const std::string& name) {
  auto handle = Open(library, name);
  if (!handle) lzc_destroy(name.c_str());
  return handle;
}

DatasetType dZFSAdapter::Type() const {
  return static_cast<DatasetType>(zfs_get_type(handle_.get()));
}

Property dZFSAdapter::GetProperty(Prop prop) const {
  std::array<char, ZFS_MAXPROPLEN> value;
  std::array<char, ZFS_MAX_DATASET_NAME_LEN> inherited_from;
  zprop_source_t source = ZPROP_SRC_NONE;
  // The final B_TRUE asks for the literal form, such as plain bytes and not "1.5G".
  if (zfs_prop_get(handle_.get(), static_cast<zfs_prop_t>(prop), value.data(), value.size(),
                   &source, inherited_from.data(), inherited_from.size(), B_TRUE) != 0) {
    return {};
  }
  return {.Value = value.data(), .Source = sourceName(source)};
}

// ZFS keeps each user property as a small list of its value and its source, where the source is
// the name of the dataset that sets it. On rpool/home, the source "rpool/home" becomes "local",
// while "rpool" is returned as it is and tells where the value is inherited from.
Result<Property> dZFSAdapter::GetUserProperty(const char* name) const {
  nvlist_t* property = nullptr;
  if (nvlist_lookup_nvlist(zfs_get_user_props(handle_.get()), name, &property) != 0) {
    return Property{.Value = "-", .Source = "none"};
  }
  std::string_view source = fnvlist_lookup_string(property, ZPROP_SOURCE);
  if (source == zfs_get_name(handle_.get())) {
    source = "local";
  } else if (source == ZPROP_SOURCE_VAL_RECVD) {
    source = "received";
  }
  return Property{.Value = fnvlist_lookup_string(property, ZPROP_VALUE),
                  .Source = std::string(source)};
}

// The number of the transaction group that created it, which grows with each later group.
std::uint64_t dZFSAdapter::CreationOrder() const {
  return zfs_prop_get_int(handle_.get(), ZFS_PROP_CREATETXG);
}

// The pool handle belongs to the dataset handle, so it is not closed here.
Result<Pool> dZFSAdapter::GetPool() const {
  return library_.ReadPool(zfs_get_pool_handle(handle_.get()));
}

Result<> dZFSAdapter::Children(const Visitor& visit) { return walk(zfs_iter_children, visit); }

Result<std::vector<std::string>> dZFSAdapter::Clones() {
  std::vector<std::string> names;
  // A snapshot knows its own clones. For anything else, each snapshot is asked in turn, which
  // comes back to this branch, so the recursion is one level deep.
  if (IsSnapshot()) {
    auto* clones = zfs_get_clones_nvl(handle_.get());
    if (clones == nullptr) return library_.LastError();
    for (auto* clone = nvlist_next_nvpair(clones, nullptr); clone != nullptr;
         clone = nvlist_next_nvpair(clones, clone)) {
      names.emplace_back(nvpair_name(clone));
    }
  } else {
    VESK_TRY(walk(iterateSnapshots, [&](DZFSInterface& snapshot) -> Result<> {
      const auto clones = VESK_TRY(snapshot.Clones());
      names.insert(names.end(), clones.begin(), clones.end());
      return {};
    }));
  }
  // The names come snapshot by snapshot, so sorting makes the result independent of that order.
  std::ranges::sort(names);
  return names;
}

Result<> dZFSAdapter::SetProperty(Prop prop, const std::string& value) {
  return set(zfs_prop_to_name(static_cast<zfs_prop_t>(prop)), value);
}

Result<> dZFSAdapter::SetUserProperty(const char* name, const std::string& value) {
  return set(name, value);
}

Result<> dZFSAdapter::SetUserProperties(const UserProperties& properties) {
  // Checks all the values before the request, so a bad one changes nothing.
  for (const auto& [name, value] : properties) VESK_TRY(checkNoNul(value));
  return library_.Check(zfs_prop_set_list(handle_.get(), PropertyList(properties).Get()));
}

Result<> dZFSAdapter::InheritProperty(const char* name) {
  // B_FALSE asks for plain inheritance, not for a return to a received value.
  return library_.Check(zfs_prop_inherit(handle_.get(), name, B_FALSE));
}

Result<Handle> dZFSAdapter::Clone(const std::string& target, const NativeProperties& native,
                                  const UserProperties& user) {
  VESK_TRY(checkName(target));
  const auto properties = VESK_TRY(PropertyList::Of(native, user));
  VESK_TRY(library_.Check(zfs_clone(handle_.get(), target.c_str(), properties.Get())));
  return OpenNew(library_, target);
}

Result<> dZFSAdapter::Promote() { return library_.Check(zfs_promote(handle_.get())); }

// B_FALSE means not deferred: a snapshot that still has clones is refused now, not marked to
// vanish with the last of them.
Result<> dZFSAdapter::Destroy() { return library_.Check(zfs_destroy(handle_.get(), B_FALSE)); }

Result<> dZFSAdapter::Mount() { return library_.Check(zfs_mount(handle_.get(), nullptr, 0)); }

Result<> dZFSAdapter::set(const char* name, const std::string& value) {
  VESK_TRY(checkNoNul(value));
  return library_.Check(zfs_prop_set(handle_.get(), name, value.c_str()));
}

// Carries a C++ visitor through a C callback, with the state passed as the untyped pointer. The
// adapter made in each step takes over the handle and closes it once the visitor returns, so a
// visitor must not keep the reference.
Result<> dZFSAdapter::walk(Iterator iterate, const Visitor& visit) {
  struct Walk {
    const Library& library;
    const Visitor& visit;
    Result<> result;
  } state{library_, visit, {}};

  const auto step = [](zfs_handle_t* handle, void* data) {
    auto& walking = *static_cast<Walk*>(data);
    dZFSAdapter child(walking.library, handle);
    walking.result = walking.visit(child);
    return walking.result ? 0 : 1;
  };
  const int status = iterate(handle_.get(), step, &state);
  // A visitor's error stops the iteration with status 1, of which the library knows nothing, so
  // that error is returned itself. Only if the visitor was content does the status speak for the
  // library.
  return state.result ? library_.Check(status) : state.result;
}

}  // namespace vesk::zfs::libzfs
