/*
 * Stores notes as short text files in one folder and reads them back as lists of fields. Reading
 * opens the folder, then the file relative to that descriptor, and checks type, owner and mode on
 * the open file before it takes in any content. Writing escapes the fields, builds the whole text
 * in memory and commits it through a staged file. Both directions share one size limit and one
 * treatment of leading lines, so a change to either must be made in both.
 */
#include "upgrader/daemon/files/state_folder.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "upgrader/common/error.h"
#include "upgrader/common/owned.h"
#include "upgrader/daemon/files/staged_file.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::files {
namespace {

constexpr const char* kParent = "/var/lib";
constexpr const char* kName = "tirel-os-upgrader";
constexpr mode_t kMode = 0755;
constexpr mode_t kFileMode = 0644;
/// Far more than the packages of any release or the files of any instructions, and little
/// enough to read at every start.
constexpr std::size_t kMaxSize = 1 << 20;

/// g_strescape leaves spaces, which separate the fields.
std::string escape(const std::string& field) {
  // g_strescape already turns a line break into \n and doubles each backslash, so a field can
  // neither end its line nor pass for an escape. "a b" becomes a\040b, an octal escape that
  // g_strcompress turns back into a space.
  std::string escaped;
  for (const char letter : common::take_string(g_strescape(field.c_str(), nullptr))) {
    escaped += letter == ' ' ? std::string("\\040") : std::string(1, letter);
  }
  return escaped;
}

std::string unescape(const std::string& field) {
  return common::take_string(g_strcompress(field.c_str()));
}

}  // namespace

std::optional<Descriptor> open_state_folder(bool make) {
  const auto parent = Descriptor::open_directory(kParent);
  // An existing entry is accepted here whatever its type; O_DIRECTORY below then refuses one that
  // is no directory.
  if (make && mkdirat(parent.fd(), kName, kMode) != 0 && errno != EEXIST) {
    throw errno_error("creating directory", parent.path_of(kName));
  }
  try {
    auto folder = parent.open_entry(kName, O_RDONLY | O_DIRECTORY);
    if (make) folder.set_mode(kMode);
    return folder;
  } catch (const Glib::Error& error) {
    // With `make`, a folder missing at this point is a real failure, so it is thrown instead of
    // returned as none.
    if (!make && error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return std::nullopt;
    throw;
  }
}

bool is_own_state_file(const Descriptor& file) {
  const auto status = file.status();
  // Mode 0644 passes, while 0664 fails on its group write bit, even if the owner is right.
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string StateFile::path() const { return std::string(kStateFolder) + "/" + std::string(name); }

Glib::Error StateFile::senseless(const std::string& reason) const {
  return common::io_error(G_IO_ERROR_INVALID_DATA, std::string(what) + ", " + path() +
                                                       ", makes no sense: " + reason + ". " +
                                                       std::string(remedy));
}

std::optional<std::vector<std::vector<std::string>>> StateFile::read() const {
  const auto folder = open_state_folder(/*make=*/false);
  if (!folder) return std::nullopt;
  std::optional<Descriptor> file;
  try {
    // Type and owner are checked only once the file is open, and opening a FIFO for reading would
    // wait for a writer without O_NONBLOCK.
    file.emplace(folder->open_entry(std::string(name), O_RDONLY | O_NONBLOCK));
  } catch (const Glib::Error& error) {
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return std::nullopt;
    if (error.matches(G_IO_ERROR, G_IO_ERROR_TOO_MANY_LINKS)) {
      throw senseless("it is a symbolic link");
    }
    throw;
  }
  if (!S_ISREG(file->status().st_mode)) throw senseless("it is no regular file");
  if (!is_own_state_file(*file)) throw senseless("another user may have written it");
  std::string text;
  for (auto piece = file->read(); !piece.empty(); piece = file->read()) {
    text += piece;
    // Tested after each piece, so an oversized file is given up early instead of being read to its
    // end. Exactly 1048576 bytes are still accepted.
    if (text.size() > kMaxSize) throw senseless("it is larger than any such file");
  }

  std::vector<std::vector<std::string>> lines;
  for (const auto& line : split_lines(text)) {
    if (lines.size() < leading_lines) {
      lines.push_back({line});
      continue;
    }
    auto fields = split(line, ' ');
    // Unescaping must follow the split: done earlier, a restored space would cut its field in two.
    std::ranges::transform(fields, fields.begin(), unescape);
    const auto kind = std::ranges::find(kinds, fields.empty() ? "" : fields.front(),
                                        &std::pair<std::string_view, std::size_t>::first);
    // The kind itself is the first field, so a kind listed with 2 needs exactly 3 fields here.
    if (kind == kinds.end() || fields.size() != kind->second + 1) {
      throw senseless("its line " + std::to_string(lines.size() + 1) +
                      " is of no kind that it may hold");
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

void StateFile::write(const std::vector<std::vector<std::string>>& lines) const {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::vector<std::string> escaped;
    std::ranges::transform(lines[index], std::back_inserter(escaped), escape);
    // A leading line is written unescaped from its first field alone, as `read` takes it back raw.
    // Its entry must therefore hold a field, and one without a line break.
    text += (index < leading_lines ? lines[index].front() : join(escaped, " ")) + "\n";
  }
  // The limit is that of `read`, and it is checked before the folder is made or anything is
  // staged.
  if (text.size() > kMaxSize) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           std::string(what) + " would be larger than any such file: " + path());
  }
  const auto folder = open_state_folder(/*make=*/true);
  StagedFile staged(*folder, std::string(name), kFileMode);
  staged.file().write(text);
  // Set before the commit, so that the file has its final mode by the time it takes its name.
  staged.file().set_mode(kFileMode);
  staged.commit();
}

void StateFile::remove() const {
  const auto folder = open_state_folder(/*make=*/false);
  // A missing folder or file counts as removed. unlinkat removes a symbolic link itself and leaves
  // its target alone.
  if (folder && unlinkat(folder->fd(), std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
    throw errno_error("removing", path());
  }
}

}  // namespace upgrader::daemon::files
