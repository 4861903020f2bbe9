/*
 * Translates between the simulator's own types and the name-value lists that libzfs exchanges
 * through its ioctl record. Requests are read with input_of and properties_in, and answers are
 * packed into the caller's buffer by reply. What cannot be translated or does not fit is thrown as
 * a Refusal.
 */
#include "testing/zfs-sim/command.h"

#include <sys/fs/zfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zfs_sim {
namespace {

/// In the order of their numbers.
constexpr std::array<std::string_view, 3> kCanMount = {"off", "on", "noauto"};

// These overloads let add_property take a number, a text or a list alike.
void add(nvlist_t* list, const char* name, std::uint64_t number) {
  fnvlist_add_uint64(list, name, number);
}

void add(nvlist_t* list, const char* name, const std::string& text) {
  fnvlist_add_string(list, name, text.c_str());
}

// The list is copied, so the member still belongs to its List.
void add(nvlist_t* list, const char* name, const List& member) {
  fnvlist_add_nvlist(list, name, member.get());
}

/// A property travels as a list of its value and, if it has one, its source.
template <class Value, class... Source>
void add_property(const List& list, const std::string& name, const Value& value,
                  const Source&... source) {
  const auto property = new_list();
  add(property.get(), ZPROP_VALUE, value);
  (add(property.get(), ZPROP_SOURCE, source), ...);
  add(list.get(), name.c_str(), property);
}

List dataset_properties(const Dataset& dataset) {
  auto list = new_list();
  add_property(list, "creation", static_cast<std::uint64_t>(dataset.creation));
  add_property(list, "createtxg", dataset.txg);
  if (dataset.origin) add_property(list, "origin", dataset.origin->name);
  if (dataset.is_snapshot()) {
    const auto clones = new_list();
    // The clones are names without values, and a snapshot that has none still gets the empty list.
    for (const auto* clone : dataset.clones) fnvlist_add_boolean(clones.get(), clone->name.c_str());
    add_property(list, "clones", clones);
  }
  for (const auto& [name, effective] : dataset.effective()) {
    const auto [value, holder] = effective;
    // The source is the name of the holder: a value set on tank has the source tank, on tank
    // itself and on tank/home alike. The mark for a received value is used on the holder only, not
    // on those that inherit from it.
    const auto source =
        holder == &dataset && value->received ? ZPROP_SOURCE_VAL_RECVD : holder->name;
    if (name == "canmount") {
      // This property travels as its index in kCanMount, so "noauto" is sent as 2. The reverse is
      // in properties_in.
      const std::uint64_t number = std::ranges::find(kCanMount, value->text) - kCanMount.begin();
      add_property(list, std::string(name), number, source);
    } else {
      add_property(list, std::string(name), value->text, source);
    }
  }
  return list;
}

}  // namespace

List input_of(const Command& command) {
  return command.input_size == 0 ? new_list()
                                 : List(fnvlist_unpack(command.input, command.input_size));
}

Properties properties_in(nvlist_t* list, const char* member) {
  Properties properties;
  // The lookup points the local variable at the member, which the outer list still owns, so
  // nothing is freed here. A missing member gives no properties.
  if (member && nvlist_lookup_nvlist(list, member, &list) != 0) return properties;
  for (auto* pair = nvlist_next_nvpair(list, nullptr); pair;
       pair = nvlist_next_nvpair(list, pair)) {
    const std::string name = nvpair_name(pair);
    if (nvpair_type(pair) == DATA_TYPE_STRING) {
      properties[name] = fnvpair_value_string(pair);
    } else if (name == "canmount") {
      properties[name] = kCanMount.at(fnvpair_value_uint64(pair));
    } else {
      throw Refusal(ENOTSUP, name);
    }
  }
  return properties;
}

void reply(Command& command, const List& list) {
  auto size = fnvlist_size(list.get());
  const bool fits = command.reply && size <= command.reply_size;
  // Stored before the refusal, so that the caller learns the size to retry with.
  command.reply_size = size;
  if (!fits) throw Refusal(ENOMEM, command.name);
  // Given a buffer, nvlist_pack writes into it; given null it would allocate one, which is why a
  // null reply does not count as fitting.
  nvlist_pack(list.get(), &command.reply, &size, NV_ENCODE_NATIVE, 0);
  command.reply_filled = 1;
}

void reply(Command& command, const Dataset& dataset) {
  // A snapshot's type does not tell a filesystem from a volume, so its parent's type is reported.
  const auto& head = dataset.is_snapshot() ? *dataset.parent : dataset;
  // Fields that are not named become zero, so the origin is empty unless it is copied in below.
  // The transaction number serves as the guid too, as it differs for every dataset.
  command.stats = {
      .dds_num_clones = dataset.clones.size(),
      .dds_creation_txg = dataset.txg,
      .dds_guid = dataset.txg,
      .dds_type = head.type == Dataset::Type::kVolume ? DMU_OST_ZVOL : DMU_OST_ZFS,
      .dds_is_snapshot = dataset.is_snapshot(),
  };
  if (dataset.origin) std::strcpy(command.stats.dds_origin, dataset.origin->name.c_str());
  // A listing passes the parent's name in this field and gets the child's name back in it.
  std::strcpy(command.name, dataset.name.c_str());
  // Comes last because it throws if the buffer is too small; the fixed fields are filled by then.
  // Without a buffer they are the whole answer.
  if (command.reply) reply(command, dataset_properties(dataset));
}

// The guid is a hash of the name, so it is the same in every reply. The state is active even for a
// faulted pool, whose fault pool_stats reports through the cookie.
List pool_config(const std::string& name) {
  auto config = new_list();
  add(config.get(), ZPOOL_CONFIG_POOL_NAME, name);
  add(config.get(), ZPOOL_CONFIG_POOL_GUID, std::hash<std::string>{}(name));
  add(config.get(), ZPOOL_CONFIG_POOL_STATE, POOL_STATE_ACTIVE);
  add(config.get(), ZPOOL_CONFIG_VERSION, SPA_VERSION);
  return config;
}

List pool_properties(const Pool& pool) {
  auto list = new_list();
  add_property(list, "capacity", pool.capacity, ZPROP_SRC_NONE);
  if (!pool.altroot.empty()) add_property(list, "altroot", pool.altroot, ZPROP_SRC_LOCAL);
  return list;
}

}  // namespace zfs_sim
