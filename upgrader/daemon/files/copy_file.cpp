/*
 * Copies one file either to a plain path or into each home directory. Both ways open the target
 * directory, write a StagedFile in it and commit that, so a failed copy leaves the old entry
 * alone. In homes each directory is entered through the descriptor of the one above, and ownership
 * is handed over through descriptors as well. An error there ends only that home's copy.
 */
#include "upgrader/daemon/files/copy_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "upgrader/common/error.h"
#include "upgrader/daemon/files/staged_file.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::files {
namespace {

constexpr const char* kHomes = "/home";

/// Of the entry itself, even if it is a symbolic link.
std::optional<struct stat> entry_status(const Descriptor& directory, const std::string& name) {
  struct stat status{};
  if (fstatat(directory.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status;
}

// The mode comes last, so until the contents are complete the copy keeps the narrow mode it was
// created with. Bits outside permitted_mode are dropped: with ACCESSPERMS, 04755 becomes 0755.
void fill(const StagedFile& copy, const Descriptor& source, mode_t permitted_mode) {
  for (auto piece = source.read(); !piece.empty(); piece = source.read()) copy.file().write(piece);
  copy.file().set_mode(source.status().st_mode & permitted_mode);
}

/// A directory that its user may rearrange at any moment, so it is walked by descriptors alone.
class Home {
 public:
  Home(const Descriptor& homes, const std::string& user)
      : user_(user), root_(homes.open_entry(user, O_DIRECTORY)) {
    if (user.contains('.')) {
      throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid username: " + user);
    }
  }

  /// The steps are the names of the directories on the way, then the name of the copy.
  void receive(const std::string& source_path, const std::vector<std::string>& steps,
               bool overwrite) const {
    // A second descriptor for the home is needed because the loop replaces directory at each step,
    // while root_ must stay open for give_to_user.
    auto directory = root_.open_entry(".", O_DIRECTORY);
    directory.show_as(root_.path());
    // The last step is the file's name and is not entered. For "~/.config/app/x.conf", .config and
    // app are entered and x.conf is the copy.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) directory = enter(directory, steps[i]);

    const auto source = Descriptor::open_file(source_path);
    if (!overwrite && entry_status(directory, steps.back())) return;
    StagedFile copy(directory, steps.back(), S_IRUSR | S_IWUSR);
    // The copy is root's for a moment, so it must never be set-user-ID.
    fill(copy, source, ACCESSPERMS);
    copy.commit();
    // The descriptor still refers to the copy after the rename, whatever the user does to the name
    // meanwhile.
    give_to_user(copy.file());
  }

 private:
  Descriptor enter(const Descriptor& parent, const std::string& name) const {
    const auto path = parent.path_of(name);
    // A directory that exists already is fine. If the name is a link or a file instead, mkdirat
    // reports EEXIST as well, and open_entry then refuses it.
    if (mkdirat(parent.fd(), name.c_str(), ACCESSPERMS) != 0 && errno != EEXIST) {
      throw errno_error("creating directory", path);
    }
    auto directory = parent.open_entry(name, O_DIRECTORY);
    give_to_user(directory);
    return directory;
  }

  // The account named like the home directory comes first. Without one, or if that change fails,
  // the entry gets the owner and group of the home directory itself.
  void give_to_user(const Descriptor& entry) const {
    const passwd* account = getpwnam(user_.c_str());
    if (account != nullptr && fchown(entry.fd(), account->pw_uid, account->pw_gid) == 0) return;
    const auto home = root_.status();
    entry.chown(home.st_uid, home.st_gid);
  }

  std::string user_;
  Descriptor root_;
};

std::vector<std::string> steps_inside_home(const std::string& destination) {
  auto relative = destination;
  std::erase(relative, '~');
  auto steps = split(relative, '/');
  std::erase_if(steps, [](const auto& step) { return step.empty() || step == "."; });
  // A ".." would lead out of the home, so it is refused outright, as is a destination that names
  // nothing, such as "~/".
  if (steps.empty() || std::erase(steps, "..") > 0) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "Not a file inside a home directory: " + destination);
  }
  return steps;
}

void copy_to_homes(const std::string& source, const std::string& destination, bool overwrite,
                   const MinorErrorHandler& on_minor_error) {
  const auto homes = Descriptor::open_directory(kHomes);
  for (const auto& user : list_directory(kHomes)) {
    const auto status = entry_status(homes, user);
    // Plain files and symbolic links in /home are passed over without an error.
    if (!status || !S_ISDIR(status->st_mode)) continue;
    try {
      Home(homes, user).receive(source, steps_inside_home(destination), overwrite);
    } catch (const Glib::Error& error) {
      on_minor_error(error);
    }
  }
}

void copy_to_path(const std::string& source_path, const std::filesystem::path& destination,
                  bool overwrite) {
  create_parent_directories(destination);
  const auto source = Descriptor::open_file(source_path);
  const auto directory = Descriptor::open_directory(destination.parent_path());
  // A dangling symbolic link counts as existing too, because the entry itself is examined.
  if (!overwrite && entry_status(directory, destination.filename())) return;
  StagedFile copy(directory, destination.filename(), S_IRUSR | S_IWUSR);
  // Unlike a copy in a home, this one keeps the set-user-ID, set-group-ID and sticky bits of the
  // source.
  fill(copy, source, ALLPERMS);
  copy.commit();
}

}  // namespace

void copy_file(const std::string& source, const std::string& destination, bool overwrite,
               const MinorErrorHandler& on_minor_error) {
  if (destination.starts_with('~')) {
    copy_to_homes(source, destination, overwrite, on_minor_error);
  } else {
    copy_to_path(source, destination, overwrite);
  }
}

}  // namespace upgrader::daemon::files
