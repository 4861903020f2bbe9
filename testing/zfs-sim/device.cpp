/*
 * Answers the ioctls of libzfs from simulated pools. A request goes through answer, which finds
 * its handler, unpacks the input, settles which dataset or pool it is about and asks admit before
 * it opens the store. Handlers that read fill in the caller's record through reply; those that
 * write commit a Change to the store. A failure leaves as a thrown Refusal, whichever step it
 * comes from.
 */
#include "testing/zfs-sim/device.h"

#include <sys/fs/zfs.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "testing/zfs-sim/command.h"
#include "testing/zfs-sim/faults.h"
#include "testing/zfs-sim/store.h"

namespace zfs_sim {
namespace {

using enum Change::Kind;

/// One ioctl on its way through.
struct Call {
  // The call owns nothing: all it refers to lives in answer until the handler returns.
  Store& store;
  Command& command;
  nvlist_t* input;
  // What the request is about, from subject_of. For a request that lists one snapshot this is the
  // snapshot, while the name in the record is still the pool. It is a copy, so it stays the same
  // when reply overwrites the record's name.
  const std::string& name;

  const Pools& pools() const { return store.pools(); }

  // Handlers that go through here fail with ENXIO on a faulted pool; those that use pools()
  // directly can still describe it.
  const Dataset& dataset() const {
    if (pools().pool(pool_of(name)).faulted) throw Refusal(ENXIO, name);
    return pools().dataset(name);
  }
};

void pool_configs(const Call& call) {
  // The caller sends the generation that it saw last, and EEXIST tells it that nothing has changed
  // since.
  if (call.command.cookie == call.store.generation()) throw Refusal(EEXIST, "the same pools");
  const auto configs = new_list();
  for (const auto& [name, pool] : call.pools().pools()) {
    fnvlist_add_nvlist(configs.get(), name.c_str(), pool_config(name).get());
  }
  reply(call.command, configs);
  // Set after the reply, which throws if the buffer is too small. The caller's retry then still
  // has the old cookie and is not told that the pools are the same.
  call.command.cookie = call.store.generation();
}

void pool_stats(const Call& call) {
  // The fault travels in the cookie, beside a configuration that is sent either way.
  call.command.cookie = call.pools().pool(call.name).faulted ? ENXIO : 0;
  reply(call.command, pool_config(call.name));
}

void pool_get_props(const Call& call) {
  reply(call.command, pool_properties(call.pools().pool(call.name)));
}

void objset_stats(const Call& call) { reply(call.command, call.dataset()); }

// Each call returns one entry, and the cookie is the hash of the entry before it. With the hashes
// 5 and 9, cookie 0 gives the first, 5 gives the second, and 9 ends the listing with ESRCH. An
// entry that is destroyed between two calls does not disturb the order.
template <Dataset::Children Dataset::* kChildren>
void list_next(const Call& call) {
  const auto& children = call.dataset().*kChildren;
  const auto next = children.upper_bound(call.command.cookie);
  if (next == children.end()) throw Refusal(ESRCH, call.name);
  reply(call.command, *next->second);
  // Moves on only after the reply has succeeded, so a retry with a larger buffer gets the same
  // entry.
  call.command.cookie = next->first;
}

void set_prop(const Call& call) {
  call.store.commit({.kind = kSet, .name = call.name, .properties = properties_in(call.input)});
}

// The property to inherit is named in the record's value field, not in the input list.
void inherit_prop(const Call& call) {
  call.store.commit({.kind = kInherit, .name = call.name, .text = call.command.value});
}

void make(const Call& call, Change::Kind kind, const std::string& origin = "") {
  call.pools().pool(pool_of(call.name));
  // The time is written into the change, since the same changes must always lead to the same
  // pools.
  call.store.commit({.kind = kind,
                     .name = call.name,
                     .text = origin,
                     .number = call.store.now(),
                     .properties = properties_in(call.input, "props")});
}

void create(const Call& call) { make(call, kCreate); }

/// ZFS makes the snapshots of one request together, all on one pool, or none of them.
void snapshot(const Call& call) {
  nvlist_t* listed = nullptr;
  // Without a list, the record's own name is the snapshot to make.
  if (nvlist_lookup_nvlist(call.input, "snaps", &listed) != 0) return make(call, kSnapshot);

  // All snapshots are checked before the first is committed, so a refusal of the third leaves the
  // first two unmade.
  std::vector<Change> changes;
  for (auto* pair = nvlist_next_nvpair(listed, nullptr); pair;
       pair = nvlist_next_nvpair(listed, pair)) {
    const Change change = {.kind = kSnapshot,
                           .name = nvpair_name(pair),
                           .number = call.store.now(),
                           .properties = properties_in(call.input, "props")};
    // Compared with the record's name, because call.name is the snapshot itself when just one is
    // listed and would always match.
    if (pool_of(change.name) != pool_of(call.command.name)) throw Refusal(EXDEV, change.name);
    call.pools().pool(pool_of(change.name));
    call.pools().check_new(change, Dataset::Type::kSnapshot);
    changes.push_back(change);
  }
  for (const auto& change : changes) call.store.commit(change);
}

void clone(const Call& call) { make(call, kClone, fnvlist_lookup_string(call.input, "origin")); }
void promote(const Call& call) { call.store.commit({.kind = kPromote, .name = call.name}); }
void destroy(const Call& call) { call.store.commit({.kind = kDestroy, .name = call.name}); }

// A snapshot that does not exist counts as destroyed: the request succeeds and commits nothing.
void destroy_snaps(const Call& call) {
  if (call.pools().datasets().contains(call.name)) destroy(call);
}

// The kind is what admit and subject_of go by; several ioctls can share one.
struct Handler {
  unsigned long number;
  Request kind;
  void (*handle)(const Call&);
};

// An ioctl needs a row here to be answered, and without one it is refused with ENOTSUP.
constexpr Handler kHandlers[] = {
    {ZFS_IOC_POOL_CONFIGS, Request::kPool, pool_configs},
    {ZFS_IOC_POOL_STATS, Request::kPool, pool_stats},
    {ZFS_IOC_POOL_GET_PROPS, Request::kPool, pool_get_props},
    {ZFS_IOC_OBJSET_STATS, Request::kStats, objset_stats},
    {ZFS_IOC_DATASET_LIST_NEXT, Request::kList, list_next<&Dataset::children>},
    {ZFS_IOC_SNAPSHOT_LIST_NEXT, Request::kList, list_next<&Dataset::snapshots>},
    {ZFS_IOC_SET_PROP, Request::kSet, set_prop},
    {ZFS_IOC_INHERIT_PROP, Request::kSet, inherit_prop},
    {ZFS_IOC_CREATE, Request::kCreate, create},
    {ZFS_IOC_SNAPSHOT, Request::kSnapshot, snapshot},
    {ZFS_IOC_CLONE, Request::kClone, clone},
    {ZFS_IOC_PROMOTE, Request::kPromote, promote},
    {ZFS_IOC_DESTROY, Request::kDestroy, destroy},
    {ZFS_IOC_DESTROY_SNAPS, Request::kDestroy, destroy_snaps},
};

/// A request about snapshots names the pool, and lists them in its input: then it is about the
/// one snapshot, or about the pool. Only a request to make snapshots may list several.
std::string subject_of(const Command& command, nvlist_t* input, Request kind) {
  nvlist_t* snapshots = nullptr;
  if (nvlist_lookup_nvlist(input, "snaps", &snapshots) != 0) return command.name;
  const auto count = fnvlist_num_pairs(snapshots);
  // A request on tank that lists just tank/a@now is about tank/a@now.
  if (count == 1) return nvpair_name(nvlist_next_nvpair(snapshots, nullptr));
  if (count == 0 || kind != Request::kSnapshot) throw Refusal(ENOTSUP, command.name);
  return command.name;
}

}  // namespace

// The end of the range is exclusive. Requests without a handler are included, and left for answer
// to refuse.
bool is_zfs_request(unsigned long number) {
  return number >= ZFS_IOC_FIRST && number < ZFS_IOC_LAST;
}

// The record must be laid out as a Command, since it is cast without a check.
void answer(unsigned long number, void* record) {
  const auto* handler = std::ranges::find(kHandlers, number, &Handler::number);
  if (handler == std::end(kHandlers)) throw Refusal(ENOTSUP, "ioctl " + std::to_string(number));

  auto& command = *static_cast<Command*>(record);
  const auto input = input_of(command);
  const auto name = subject_of(command, input.get(), handler->kind);
  // Comes before the store is opened, so a request that is turned away here never touches the
  // pools.
  admit(handler->kind, name);
  Store store;
  handler->handle({store, command, input.get(), name});
}

}  // namespace zfs_sim
