#include <algorithm>

#include "idpatcher/elf_file.h"

namespace idpatcher {
namespace {

/// A table of headers, as the ELF header describes it and as libelf has read it.
struct Table {
  const char* name;
  uint64_t offset;
  /// Entries that the ELF header declares.
  uint64_t declared;
  /// Entries that libelf has read: fewer when it could not read them all.
  uint64_t read;
  unsigned entry_size;
  /// The only entry size that libelf reads.
  uint64_t expected_size;
};

/// libelf takes a table that does not fit in the file for an empty one, and so would this tool.
Result<Header> place(const Table& table, uint64_t file_size) {
  const Header header{.name = table.name, .extent = {table.offset, 0}};
  if (table.declared == 0) return header;
  if (table.entry_size != table.expected_size) {
    return failure("FAILED %s of %u bytes, expected %lu", table.name, table.entry_size,
                   table.expected_size);
  }
  if (table.offset > file_size ||
      table.declared > (file_size - table.offset) / table.expected_size) {
    return failure("FAILED %s at %lu out of bounds %lu", table.name, table.offset, file_size);
  }
  if (table.read != table.declared) {
    return failure("FAILED cannot read the %s at %lu", table.name, table.offset);
  }
  return Header{.name = table.name, .extent = {table.offset, table.declared * table.expected_size}};
}

}  // namespace

bool Extent::overlaps(const Extent& other) const {
  if (size == 0 || other.size == 0) return false;
  return offset < other.offset ? other.offset - offset < size : offset - other.offset < other.size;
}

Result<> ElfFile::read_headers() {
  if (!gelf_getehdr(elf(), &header_)) return failure("FAILED cannot get shdr str ndx");
  size_t file_size = 0;
  elf_rawfile(elf(), &file_size);

  size_t sections = 0;
  if (elf_getshdrnum(elf(), &sections) != 0) sections = 0;
  // A table too long for e_shnum keeps its length in its first entry, which is always there.
  uint64_t declared_sections = header_.e_shnum;
  if (declared_sections == 0 && header_.e_shoff != 0)
    declared_sections = std::max<size_t>(sections, 1);

  size_t segments = 0;
  const bool segments_read = elf_getphdrnum(elf(), &segments) == 0;
  if (!segments_read) segments = 0;
  const uint64_t declared_segments =
      header_.e_phnum == PN_XNUM && segments_read ? segments : header_.e_phnum;

  headers_.push_back({"ELF header", {0, gelf_fsize(elf(), ELF_T_EHDR, 1, EV_CURRENT)}});
  const Table tables[] = {
      {"program headers", header_.e_phoff, declared_segments, segments, header_.e_phentsize,
       gelf_fsize(elf(), ELF_T_PHDR, 1, EV_CURRENT)},
      {"section headers", header_.e_shoff, declared_sections, sections, header_.e_shentsize,
       gelf_fsize(elf(), ELF_T_SHDR, 1, EV_CURRENT)},
  };
  for (const Table& table : tables) {
    auto placed = place(table, file_size);
    if (!placed) return std::unexpected(placed.error());
    headers_.push_back(*placed);
  }
  return {};
}

}  // namespace idpatcher
