#include <gelf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "idpatcher/run.h"

namespace {

/// What a run may do to an object, read from the object before it by libelf alone.
class Oracle {
 public:
  explicit Oracle(std::string image);

  /// Whether the byte at that offset may change: it is one of the last ".BTF_ids" that no header
  /// and no other section shares, or of the alignment field of a compressed section's header,
  /// which the run corrects.
  bool writable(size_t offset) const { return writable_[offset]; }

  /// Whether the ELF header declares program or section headers that lie outside the file,
  /// which a run must refuse.
  bool headers_outside() const { return headers_outside_; }

 private:
  void mark(uint64_t offset, uint64_t size, bool writable);
  bool outside(uint64_t offset, uint64_t count, uint64_t entry) const;

  std::vector<bool> writable_;
  bool headers_outside_ = false;
};

/// The section headers that libelf reads, from number 1 on.
std::vector<GElf_Shdr> section_headers(Elf* elf) {
  std::vector<GElf_Shdr> headers;
  for (Elf_Scn* section = nullptr; (section = elf_nextscn(elf, section));) {
    if (!gelf_getshdr(section, &headers.emplace_back())) return {};
  }
  return headers;
}

/// The number of the last section of that name, or 0 for none.
size_t find(Elf* elf, const std::vector<GElf_Shdr>& headers, std::string_view wanted) {
  size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) return 0;
  size_t found = 0;
  for (size_t index = 1; index <= headers.size(); ++index) {
    const char* const name = elf_strptr(elf, names, headers[index - 1].sh_name);
    if (name && name == wanted) found = index;
  }
  return found;
}

Oracle::Oracle(std::string image) : writable_(image.size()) {
  elf_version(EV_CURRENT);
  const std::unique_ptr<Elf, decltype(&elf_end)> elf(elf_memory(image.data(), image.size()),
                                                     elf_end);
  GElf_Ehdr header;
  if (!elf || !gelf_getehdr(elf.get(), &header)) return;
  const bool wide = gelf_getclass(elf.get()) == ELFCLASS64;
  const uint64_t section_entry =
      std::max<uint64_t>(wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr), header.e_shentsize);
  const uint64_t segment_entry =
      std::max<uint64_t>(wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr), header.e_phentsize);
  size_t segments = 0;
  if (elf_getphdrnum(elf.get(), &segments) != 0) segments = header.e_phnum;
  headers_outside_ = outside(header.e_phoff, segments, segment_entry) ||
                     outside(header.e_shoff, header.e_shnum, section_entry);

  const std::vector<GElf_Shdr> sections = section_headers(elf.get());
  const size_t ids = find(elf.get(), sections, ".BTF_ids");
  if (ids == 0) return;
  mark(sections[ids - 1].sh_offset, sections[ids - 1].sh_size, true);
  mark(0, wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr), false);
  mark(header.e_phoff, segment_entry * segments, false);
  mark(header.e_shoff, section_entry * (std::max<size_t>(header.e_shnum, sections.size() + 1)),
       false);
  for (size_t index = 1; index <= sections.size(); ++index) {
    const GElf_Shdr& section = sections[index - 1];
    if (index != ids && section.sh_type != SHT_NOBITS) {
      mark(section.sh_offset, section.sh_size, false);
    }
  }
  for (size_t index = 1; index <= sections.size(); ++index) {
    if (!(sections[index - 1].sh_flags & SHF_COMPRESSED)) continue;
    const uint64_t place =
        header.e_shoff + index * (wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr));
    mark(place + (wide ? offsetof(Elf64_Shdr, sh_addralign) : offsetof(Elf32_Shdr, sh_addralign)),
         wide ? sizeof(Elf64_Xword) : sizeof(Elf32_Word), true);
  }
}

void Oracle::mark(uint64_t offset, uint64_t size, bool writable) {
  if (offset >= writable_.size()) return;
  const uint64_t end = offset + std::min<uint64_t>(size, writable_.size() - offset);
  std::fill(writable_.begin() + static_cast<ptrdiff_t>(offset),
            writable_.begin() + static_cast<ptrdiff_t>(end), writable);
}

bool Oracle::outside(uint64_t offset, uint64_t count, uint64_t entry) const {
  return count != 0 && (offset > writable_.size() || (writable_.size() - offset) / entry < count);
}

}  // namespace

// Any bytes as the object. A run keeps the file's size and changes no byte that the oracle
// forbids, and a failed one keeps every byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("object", 0);
  const auto length = static_cast<ssize_t>(size);
  if (ftruncate(fd, length) != 0 || pwrite(fd, data, size, 0) != length) std::abort();
  const std::string before(reinterpret_cast<const char*>(data), size);
  const Oracle oracle(before);

  idpatcher::verbose = -1;
  const auto done = idpatcher::run({.path = "/proc/self/fd/" + std::to_string(fd)});

  std::string after(size + 1, '\0');
  if (pread(fd, after.data(), after.size(), 0) != length) std::abort();
  if (!done && !(done.error().starts_with("FAILED") && after.starts_with(before))) std::abort();
  if (done && oracle.headers_outside()) std::abort();
  for (size_t offset = 0; offset < size; ++offset) {
    if (after[offset] != before[offset] && !oracle.writable(offset)) std::abort();
  }
  return 0;
}
