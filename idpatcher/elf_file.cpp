/*
 * Opens an ELF file, loads its sections through libelf, and writes edits straight to the
 * descriptor. `open` checks the headers first and then gathers the sections, so a caller gets
 * either a fully read file or an error. `apply` is all or nothing as far as it can be: it checks
 * every range and saves the old bytes before the first write, then restores them if a write fails.
 */
#include "idpatcher/elf_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace idpatcher {
namespace {

/// Leaves the reason in errno when it fails.
bool write_all(int fd, const Edit& edit) {
  for (size_t done = 0; done < edit.bytes.size();) {
    // `pwrite` may write less than asked, so the loop goes on from where it stopped.
    const ssize_t written =
        pwrite(fd, edit.bytes.data() + done, edit.bytes.size() - done, edit.offset + done);
    if (written < 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

std::string_view Section::bytes() const {
  if (!data->d_buf) return {};
  return {static_cast<const char*>(data->d_buf), data->d_size};
}

Extent Section::extent() const {
  // A NOBITS section, such as .bss, has a size in memory but takes no bytes in the file.
  return {header.sh_offset, header.sh_type == SHT_NOBITS ? 0 : header.sh_size};
}

Result<ElfFile> ElfFile::open(const std::string& path, Access access) {
  ElfFile file;
  file.path_ = path;
  // "r+" opens for writing without truncating, and "e" keeps the descriptor from child processes.
  file.file_.reset(std::fopen(path.c_str(), access == Access::kRead ? "re" : "r+e"));
  if (!file.file_) return failure("FAILED cannot open %s: %s", path.c_str(), std::strerror(errno));

  // libelf requires this call before `elf_begin`.
  elf_version(EV_CURRENT);
  file.elf_.reset(elf_begin(fileno(file.file_.get()), ELF_C_READ_MMAP, nullptr));
  if (!file.elf_) return failure("FAILED cannot create ELF descriptor: %s", elf_errmsg(-1));

  if (auto read = file.read_headers(); !read) return std::unexpected(read.error());
  if (auto read = file.read_sections(); !read) return std::unexpected(read.error());
  return file;
}

Result<> ElfFile::read_sections() {
  size_t names = 0;
  if (elf_getshdrstrndx(elf(), &names) != 0) return failure("FAILED cannot get shdr str ndx");
  // Starting from null, `elf_nextscn` skips the reserved section 0, so the first one stored has
  // index 1.
  for (Elf_Scn* handle = nullptr; (handle = elf_nextscn(elf(), handle));) {
    Section section{.index = static_cast<int>(elf_ndxscn(handle))};
    if (!gelf_getshdr(handle, &section.header)) {
      return failure("FAILED get section(%d) header", section.index);
    }
    section.name = elf_strptr(elf(), names, section.header.sh_name);
    if (!section.name) return failure("FAILED get section(%d) name", section.index);
    section.data = elf_getdata(handle, nullptr);
    if (!section.data) {
      return failure("FAILED to get section(%d) data from %s", section.index, path_.c_str());
    }
    sections_.push_back(section);
  }
  return {};
}

const Section* ElfFile::find(std::string_view name) const {
  const Section* found = nullptr;
  for (const Section& section : sections_) {
    // No early exit, so that the last match wins.
    if (section.name == name) found = &section;
  }
  return found;
}

const Section* ElfFile::find(GElf_Word type) const {
  const Section* found = nullptr;
  for (const Section& section : sections_) {
    if (section.header.sh_type == type) found = &section;
  }
  return found;
}

Result<> ElfFile::apply(std::span<const Edit> edits) {
  size_t size = 0;
  const char* const start = elf_rawfile(elf(), &size);
  const std::string_view image(start, size);

  std::vector<Edit> undo;
  for (const auto& [offset, bytes] : edits) {
    // Written as a subtraction so that nothing overflows. In a file of 100 bytes, 8 bytes at
    // offset 96 fail, as 8 > 4. A negative offset turns into a huge one and fails too.
    if (static_cast<size_t>(offset) > size || bytes.size() > size - offset) {
      return failure("FAILED elf_update(WRITE): %s", std::strerror(ERANGE));
    }
    // Copied rather than viewed, because the image may be a mapping of the file about to be
    // changed.
    undo.push_back({offset, std::string(image.substr(offset, bytes.size()))});
  }

  const int fd = fileno(file_.get());
  for (const Edit& edit : edits) {
    if (write_all(fd, edit)) continue;
    // Saved first, since the restoring writes may overwrite errno.
    const int reason = errno;
    // Restores every range, written or not. All copies predate the first write, so this holds even
    // where edits overlap.
    for (const Edit& original : undo) write_all(fd, original);
    return failure("FAILED elf_update(WRITE): %s", std::strerror(reason));
  }
  return {};
}

}  // namespace idpatcher
