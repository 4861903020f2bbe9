/*
 * Finds the BTF type ID for each wanted name by walking all types once. The BTF comes from a raw
 * or ELF file at the given path, or else from the object itself; each type's kind then selects a
 * table, and `offer` records the ID if the name is wanted there. Set records are left alone, since
 * their `id` holds a count. A name that no type matches is no error here: its ID stays 0, and
 * `symbols_patch` warns about it.
 */
#include <bpf/btf.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "idpatcher/steps.h"

namespace idpatcher {
namespace {

using Btf = std::unique_ptr<btf, decltype(&btf__free)>;

Result<Btf> cannot_load(const std::string& path, int reason) {
  return failure("FAILED: load BTF from %s: %s", path.c_str(), std::strerror(reason));
}

// libbpf's own ELF reader is avoided: it follows a null pointer when ".BTF" has no contents.
Result<Btf> load_btf(const ElfFile& file) {
  const Section* const section = file.find(".BTF");
  if (!section) return cannot_load(file.path(), ENOENT);
  const std::string_view bytes = section->bytes();
  if (bytes.empty()) return cannot_load(file.path(), ENODATA);

  // libbpf copies the bytes, so the result may outlive the ELF file, which the overload below
  // closes on return.
  Btf types(btf__new(bytes.data(), bytes.size()), btf__free);
  if (!types) return cannot_load(file.path(), errno);
  return types;
}

/// The file holds raw BTF, or is an ELF file with a ".BTF" section.
Result<Btf> load_btf(const std::string& path) {
  Btf types(btf__parse_raw(path.c_str()), btf__free);
  if (types) return types;
  // EPROTO means that the contents do not begin as raw BTF does, which leaves ELF to try. Other
  // errors, such as a file that does not exist, are final.
  if (errno != EPROTO) return cannot_load(path, errno);

  const auto file = ElfFile::open(path, ElfFile::Access::kRead);
  return file ? load_btf(*file) : cannot_load(path, EPROTO);
}

BtfIdTable* table_for(const btf_type* type, BtfIds& ids) {
  switch (btf_kind(type)) {
    case BTF_KIND_FUNC:
      return &ids.funcs;
    case BTF_KIND_STRUCT:
      return &ids.structs;
    case BTF_KIND_UNION:
      return &ids.unions;
    case BTF_KIND_TYPEDEF:
      return &ids.typedefs;
    default:
      return nullptr;
  }
}

void offer(BtfIdTable& table, const char* name, int id) {
  BtfId* const record = table.find(name);
  if (!record) return;
  // The lowest ID wins, as types are offered in ascending order. `pending` falls only on a
  // record's first match, so duplicates cannot push it below the number of names still open.
  if (const int first = static_cast<int>(record->id)) {
    eprintf(kAlways, "WARN: multiple IDs found for '%s': %d, %d - using %d\n", name, first, id,
            first);
    return;
  }
  record->id = id;
  --table.pending;
}

}  // namespace

Result<> symbols_resolve(const Object& object, const std::optional<std::string>& btf_path,
                         BtfIds& ids) {
  const auto types = btf_path ? load_btf(*btf_path) : load_btf(object.file);
  if (!types) return std::unexpected(types.error());

  const int count = static_cast<int>(btf__type_cnt(types->get()));
  // ID 0 is void and is included in the count: a count of 5 means IDs 1 to 4.
  for (int id = 1; id < count; ++id) {
    const btf_type* const type = btf__type_by_id(types->get(), id);
    if (!type) return failure("FAILED: malformed BTF, can't resolve type for ID %d", id);
    BtfIdTable* const table = table_for(type, ids);
    if (!table || table->pending == 0) continue;

    const char* const name = btf__name_by_offset(types->get(), type->name_off);
    if (!name) return failure("FAILED: malformed BTF, can't resolve name for ID %d", id);
    offer(*table, name, id);
  }
  return {};
}

}  // namespace idpatcher
