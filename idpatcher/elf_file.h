#pragma once

#include <gelf.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "idpatcher/messages.h"

namespace idpatcher {

/// A run of bytes in the file.
struct Extent {
  uint64_t offset = 0;
  uint64_t size = 0;

  /// Whether the two share a byte. An empty extent shares none.
  bool overlaps(const Extent& other) const;
};

/// The ELF header, or a table of program or section headers.
struct Header {
  const char* name;
  Extent extent;
};

/// A section. Its name and data live as long as the `ElfFile`.
struct Section {
  int index;
  const char* name;
  GElf_Shdr header;
  Elf_Data* data;

  /// Empty for a section that takes no room in the file.
  std::string_view bytes() const;

  /// Where its bytes lie in the file; of size 0 for a section that takes no room there.
  Extent extent() const;
};

/// Bytes to put at a place in the file.
struct Edit {
  off_t offset;
  std::string bytes;
};

/// An open ELF file. libelf only reads it: `apply` is the one way to change it, so no byte
/// changes that an edit does not name.
class ElfFile {
 public:
  enum class Access { kRead, kReadWrite };

  static Result<ElfFile> open(const std::string& path, Access access);

  const std::string& path() const { return path_; }
  Elf* elf() const { return elf_.get(); }
  const GElf_Ehdr& header() const { return header_; }
  /// Each lies wholly inside the file, or `open` has failed.
  std::span<const Header> headers() const { return headers_; }
  std::span<const Section> sections() const { return sections_; }

  /// The last section of that name, or of that type; null when there is none.
  const Section* find(std::string_view name) const;
  const Section* find(GElf_Word type) const;

  /// Makes all the edits, or puts back what it had written when one fails.
  Result<> apply(std::span<const Edit> edits);

 private:
  ElfFile() = default;
  Result<> read_headers();
  Result<> read_sections();

  std::string path_;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file_{nullptr, std::fclose};
  std::unique_ptr<Elf, decltype(&elf_end)> elf_{nullptr, elf_end};
  GElf_Ehdr header_{};
  std::vector<Header> headers_;
  std::vector<Section> sections_;
};

}  // namespace idpatcher
