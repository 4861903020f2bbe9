/*
 * Wraps a file descriptor so that it is closed exactly once and its failures become exceptions
 * that name a path. Directories are opened by path and entries relative to them, and reading,
 * writing and changes of mode or owner then go through the descriptor.
 */
#include "upgrader/daemon/files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "upgrader/common/error.h"

namespace upgrader::daemon::files {

Glib::Error errno_error(const char* doing, const std::string& path) {
  // Saved first, since building the message may change errno.
  const int cause = errno;
  return common::io_error(g_io_error_from_errno(cause),
                          std::string("Error ") + doing + " " + path + ": " + g_strerror(cause));
}

Descriptor::Descriptor(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  if (fd_ < 0) throw errno_error("opening", path_);
}

Descriptor Descriptor::open_directory(const std::string& path) {
  return {open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path};
}

Descriptor Descriptor::open_file(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), path);
  // Checked on the open descriptor, so the file examined is the one that will be read. The
  // destructor closes it if this throws.
  if (!S_ISREG(file.status().st_mode)) {
    throw common::io_error(G_IO_ERROR_NOT_REGULAR_FILE, path + " is not a regular file");
  }
  return file;
}

// Swapping leaves the old descriptor with the other object, whose destructor closes it. Assigning
// a temporary thus closes the previous file at the end of that statement.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

std::string Descriptor::path_of(const std::string& entry) const {
  return path_.ends_with('/') ? path_ + entry : path_ + "/" + entry;
}

struct stat Descriptor::status() const {
  struct stat status{};
  if (fstat(fd_, &status) != 0) throw errno_error("examining", path_);
  return status;
}

// O_NOFOLLOW guards only the last part of a name, so pass a single entry name: links in front of a
// slash would be followed.
Descriptor Descriptor::open_entry(const std::string& name, int flags, mode_t mode) const {
  auto path = path_of(name);
  return {openat(fd_, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode), std::move(path)};
}

std::string Descriptor::read() const {
  constexpr std::size_t kPieceSize = 65'536;
  std::string piece(kPieceSize, '\0');
  // A piece may be shorter than asked for before the end of the file; only an empty one marks the
  // end.
  const ssize_t size = TEMP_FAILURE_RETRY(::read(fd_, piece.data(), piece.size()));
  if (size < 0) throw errno_error("reading", path_);
  piece.resize(size);
  return piece;
}

void Descriptor::write(std::string_view bytes) const {
  // The kernel may take only part of the bytes. If 60 of 100 are written, the loop goes on with
  // the other 40.
  while (!bytes.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(::write(fd_, bytes.data(), bytes.size()));
    if (written < 0) throw errno_error("writing", path_);
    bytes.remove_prefix(written);
  }
}

// Unlike the mode given on creation, this one is not reduced by the file-creation mask.
void Descriptor::set_mode(mode_t mode) const {
  if (fchmod(fd_, mode) != 0) throw errno_error("setting the mode of", path_);
}

void Descriptor::chown(uid_t uid, gid_t gid) const {
  if (fchown(fd_, uid, gid) == 0) return;
  const std::string cause = g_strerror(errno);
  throw common::io_error(G_IO_ERROR_FAILED, "Could not set uid <" + std::to_string(uid) +
                                                ">, gid <" + std::to_string(gid) +
                                                "> as owner of file <" + path_ + ">: " + cause);
}

}  // namespace upgrader::daemon::files
