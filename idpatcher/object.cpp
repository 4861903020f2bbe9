/*
 * Loads an object for patching and moves its identifier words between the file and memory.
 * `elf_collect` finds the sections, refuses an identifier section that cannot be overwritten in
 * place, and notes header corrections without writing them. `read_words` then gives the words in
 * this machine's order, and `write_words` puts them back in the file's order together with the
 * corrections. Both need `object.ids` to be non-null, which `elf_collect` does not promise.
 */
#include "idpatcher/object.h"

#include <bit>
#include <cstring>

namespace idpatcher {
namespace {

/// Converts either way between this machine's byte order and the file's.
template <typename Word>
Word in_file_order(const ElfFile& file, Word word) {
  const bool big_endian = file.header().e_ident[EI_DATA] == ELFDATA2MSB;
  // Swaps only when the orders differ: on a little-endian machine, 1 for a big-endian file becomes
  // 0x01000000. Swapping twice restores the word, so one function serves both directions.
  return big_endian == (std::endian::native == std::endian::big) ? word : std::byteswap(word);
}

template <typename Word>
void append(std::string& bytes, const ElfFile& file, Word word) {
  word = in_file_order(file, word);
  bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
}

/// Some linkers give a compressed section the alignment of its contents, where it must have that
/// of its compression header: the size of the alignment field itself.
template <typename Header>
void compressed_section_fix(Object& object, const Section& section) {
  constexpr decltype(Header::sh_addralign) kExpected = sizeof(Header::sh_addralign);
  const GElf_Shdr& header = section.header;
  if (!(header.sh_flags & SHF_COMPRESSED) || header.sh_addralign == kExpected) return;

  eprintf(kDetail, " - fixing wrong alignment sh_addralign %u, expected %u\n",
          static_cast<unsigned>(header.sh_addralign), static_cast<unsigned>(kExpected));
  Edit& fix = object.header_fixes.emplace_back();
  // The field's place in the file: table start, plus whole entries, plus the offset within the
  // entry. For a 64-bit file with the table at 1000, section 5 gives 1000 + 5 * 64 + 48 = 1368.
  fix.offset = object.file.header().e_shoff + section.index * sizeof(Header) +
               offsetof(Header, sh_addralign);
  append(fix.bytes, object.file, kExpected);
}

/// Whether the section's bytes stand in the file as they are, so that they can be patched there.
bool is_plain(const Section& section) {
  // libelf may convert data of other types, so its bytes need not match the file's. The size test
  // rejects a NOBITS section that claims a size, because its `bytes()` is empty.
  return section.data->d_type == ELF_T_BYTE && section.bytes().size() == section.header.sh_size;
}

/// The identifiers are written over the section's bytes, so nothing else may lie there.
Result<> check_alone(const ElfFile& file, const Section& ids) {
  const Extent extent = ids.extent();
  for (const Header& header : file.headers()) {
    if (extent.overlaps(header.extent)) {
      return failure("FAILED section(%d) %s overlaps the %s", ids.index, ids.name, header.name);
    }
  }
  for (const Section& other : file.sections()) {
    // Sections are told apart by address, so `ids` must be an element of `file.sections()` and not
    // a copy.
    if (&other != &ids && extent.overlaps(other.extent())) {
      return failure("FAILED section(%d) %s overlaps section(%d) %s", ids.index, ids.name,
                     other.index, other.name);
    }
  }
  return {};
}

}  // namespace

Result<Object> elf_collect(const std::string& path) {
  auto file = ElfFile::open(path, ElfFile::Access::kReadWrite);
  if (!file) return std::unexpected(file.error());

  Object object{.file = std::move(*file)};
  // Looked up only after the move, in the file that `object` owns. The pointers aim at elements of
  // its vector, which stay in place when the object is moved again.
  object.symbols = object.file.find(SHT_SYMTAB);
  object.symbol_sections = object.file.find(SHT_SYMTAB_SHNDX);
  object.ids = object.file.find(".BTF_ids");
  // A missing section is no error here; `ids` stays null for the caller to judge.
  if (object.ids && !is_plain(*object.ids)) {
    return failure("FAILED to get section(%d) data from %s", object.ids->index, path.c_str());
  }
  if (auto alone = object.ids ? check_alone(object.file, *object.ids) : Result<>{}; !alone) {
    return std::unexpected(alone.error());
  }

  for (const Section& section : object.file.sections()) {
    eprintf(kDetail, "section(%d) %s, size %ld, link %d, flags %lx, type=%d\n", section.index,
            section.name, section.data->d_size, section.header.sh_link, section.header.sh_flags,
            section.header.sh_type);
    // The entry layout and the expected alignment depend on the class: 4 for 32-bit files, 8 for
    // 64-bit ones.
    if (gelf_getclass(object.file.elf()) == ELFCLASS32) {
      compressed_section_fix<Elf32_Shdr>(object, section);
    } else {
      compressed_section_fix<Elf64_Shdr>(object, section);
    }
  }
  return object;
}

std::vector<int32_t> read_words(const Object& object) {
  const std::string_view bytes = object.ids->bytes();
  // Rounds down, so trailing bytes short of a word are left out: 10 bytes give 2 words.
  std::vector<int32_t> words(bytes.size() / sizeof(int32_t));
  // Copied because the section's bytes need not be aligned for int32_t.
  bytes.copy(reinterpret_cast<char*>(words.data()), words.size() * sizeof(int32_t));
  for (int32_t& word : words) word = in_file_order(object.file, word);
  return words;
}

Result<> write_words(Object& object, std::span<const int32_t> words) {
  // `words` must not be longer than what `read_words` returned, since `check_alone` vetted only
  // the section's own range.
  std::vector<Edit> edits = object.header_fixes;
  Edit& ids = edits.emplace_back(object.ids->header.sh_offset);
  for (const int32_t word : words) append(ids.bytes, object.file, word);
  // A single call, so that the identifiers and the header corrections are undone together if a
  // write fails.
  return object.file.apply(edits);
}

}  // namespace idpatcher
