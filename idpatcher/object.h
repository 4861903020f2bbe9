#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "idpatcher/elf_file.h"

namespace idpatcher {

/// The object to patch, and the sections of it that matter. A missing one is null.
struct Object {
  ElfFile file;
  const Section* symbols;
  /// The section numbers of the symbols, in an object with too many for a symbol's own field.
  const Section* symbol_sections;
  const Section* ids;
  /// Corrections to section headers, written together with the identifiers.
  std::vector<Edit> header_fixes;
};

/// Opens the object for patching. Nothing is written.
Result<Object> elf_collect(const std::string& path);

/// The whole 32-bit words of ".BTF_ids", in this machine's byte order.
std::vector<int32_t> read_words(const Object& object);

/// Writes the words back in the object's byte order, and the header fixes with them.
Result<> write_words(Object& object, std::span<const int32_t> words);

}  // namespace idpatcher
