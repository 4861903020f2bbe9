#pragma once

#include <libnvpair.h>
#include <sys/dmu.h>
#undef __init  // A macro there, and a variable in libstdc++.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "testing/zfs-sim/pools.h"

namespace zfs_sim {

/// The start of the record that libzfs passes with every ioctl, which no installed header declares.
struct Command {
  char name[4096];
  char* input;
  std::uint64_t input_size;
  char* reply;
  std::uint64_t reply_size;
  std::int32_t reply_filled;
  char unused_1[12];
  char value[8192];
  char string[256];
  char unused_2[24];
  std::uint64_t cookie;
  char unused_3[80];
  dmu_objset_stats_t stats;
};
static_assert(offsetof(Command, value) == 4144 && offsetof(Command, cookie) == 12616 &&
              offsetof(Command, stats) == 12704);

struct FreeList {
  void operator()(nvlist_t* list) const { nvlist_free(list); }
};
using List = std::unique_ptr<nvlist_t, FreeList>;

inline List new_list() { return List(fnvlist_alloc()); }

/// The command's input list, which is empty if it has none.
List input_of(const Command& command);

/// Reads the properties in a list, or in its member of that name.
Properties properties_in(nvlist_t* list, const char* member = nullptr);

/// A buffer that is too small is refused with ENOMEM, and told the size that it needs.
void reply(Command& command, const List& list);

/// Replies with the dataset's name, statistics and properties.
void reply(Command& command, const Dataset& dataset);

List pool_config(const std::string& name);
List pool_properties(const Pool& pool);

}  // namespace zfs_sim
