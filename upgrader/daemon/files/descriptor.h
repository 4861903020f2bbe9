#pragma once

#include <glibmm/error.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

namespace upgrader::daemon::files {

/// The error that `errno` stands for, as "Error <doing> <path>: <cause>".
Glib::Error errno_error(const char* doing, const std::string& path);

/// An open file or directory. Its path serves only in messages: what is done through a descriptor
/// cannot be led elsewhere by somebody who changes the names meanwhile. Failures throw.
class Descriptor {
 public:
  static Descriptor open_directory(const std::string& path);
  /// For reading. Anything but a regular file is an error.
  static Descriptor open_file(const std::string& path);

  Descriptor(Descriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  /// Changes only the path that messages show.
  void show_as(std::string path) { path_ = std::move(path); }
  std::string path_of(const std::string& entry) const;
  struct stat status() const;

  /// Opens an entry of this directory, which must not be a symbolic link.
  Descriptor open_entry(const std::string& name, int flags, mode_t mode = 0) const;

  /// The next piece of the file; empty at its end.
  std::string read() const;
  void write(std::string_view bytes) const;
  void set_mode(mode_t mode) const;
  void chown(uid_t uid, gid_t gid) const;

 private:
  Descriptor(int fd, std::string path);

  int fd_;
  std::string path_;
};

}  // namespace upgrader::daemon::files
