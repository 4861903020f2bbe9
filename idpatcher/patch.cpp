/*
 * Puts identifiers and set counts into a copy of ".BTF_ids", sorts the sets and hands the copy to
 * `write_words`. `id_patch` stores a record's number at each of its addresses, and `set_sort` then
 * orders the words behind a set's count. Sorting has to come last, because the members of a set
 * are slots that other records fill. The first error ends the work before anything is written.
 */
#include <algorithm>

#include "idpatcher/steps.h"

namespace idpatcher {
namespace {

constexpr uint64_t kWordSize = sizeof(int32_t);

/// The working copy of ".BTF_ids".
struct Slots {
  const GElf_Shdr& header;
  std::vector<int32_t> words;

  /// An address below the section wraps round, and so is out of bounds too.
  uint64_t offset_of(uint64_t address) const { return address - header.sh_addr; }

  std::unexpected<std::string> out_of_bounds(uint64_t offset) const {
    return failure("FAILED patching index %lu out of bounds %lu", offset, header.sh_size);
  }
};

Result<> id_patch(Slots& slots, const BtfId& record) {
  const auto id = static_cast<int32_t>(record.id);
  if (record.id == 0) {
    eprintf(kAlways, "WARN: idpatcher: unresolved symbol %s\n", record.name.c_str());
  }
  for (const uint64_t address : record.addresses) {
    const uint64_t offset = slots.offset_of(address);
    eprintf(kProgress, "patching addr %5lu: ID %7d [%s]\n", offset, id, record.name.c_str());
    // Only whole words count: ten bytes hold two, so offset 8 gives index 2 and is refused.
    if (offset / kWordSize >= slots.words.size()) return slots.out_of_bounds(offset);
    slots.words[offset / kWordSize] = id;
  }
  return {};
}

/// The set's first word is known to be in bounds: `id_patch` has written its count there.
Result<> set_sort(Slots& slots, const BtfId& set) {
  // The members start one word after the count. In a section of 12 words, a set at offset 28 with
  // count 4 gives 28 / 4 + 1 = 8, and words 8 to 11 are sorted. A count of 5 is more than 12 - 8
  // and fails with offset 48.
  const uint64_t first = slots.offset_of(set.addresses.front()) / kWordSize + 1;
  const uint64_t count = set.id;
  if (count > slots.words.size() - first) {
    return slots.out_of_bounds((first + count - 1) * kWordSize);
  }
  eprintf(kProgress, "sorting  addr %5lu: cnt %6d [%s]\n", first * kWordSize,
          static_cast<int>(count), set.name.c_str());
  std::ranges::sort(std::span(slots.words).subspan(first, count));
  return {};
}

}  // namespace

Result<> symbols_patch(Object& object, const BtfIds& ids) {
  Slots slots{object.ids->header, read_words(object)};
  for (const auto* table : {&ids.structs, &ids.unions, &ids.typedefs, &ids.funcs, &ids.sets}) {
    for (const BtfId* record : table->by_descending_name()) {
      if (auto patched = id_patch(slots, *record); !patched) return patched;
    }
  }
  for (const BtfId* set : ids.sets.by_descending_name()) {
    if (auto sorted = set_sort(slots, *set); !sorted) return sorted;
  }

  auto written = write_words(object, slots.words);
  eprintf(kProgress, "update %s for %s\n", written ? "ok" : "failed", object.file.path().c_str());
  return written;
}

}  // namespace idpatcher
