#include "vesk/machines/home_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "vesk/base/file.h"
#include "vesk/base/text.h"
#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// An open directory and what is still to be removed from it.
struct Directory {
  Descriptor descriptor;
  std::vector<std::string> entries;  ///< In name order from the back.
};

Result<Descriptor> openDirectory(int parent, const std::string& name) {
  Descriptor descriptor(openat(parent, name.c_str(), kOpenFlags));
  if (!descriptor) return SystemError("open", name, errno);
  return descriptor;
}

Result<Directory> list(int parent, const std::string& name) {
  Directory directory{.descriptor = VESK_TRY(openDirectory(parent, name))};
  Descriptor reader = VESK_TRY(openDirectory(directory.descriptor.Get(), "."));
  const std::unique_ptr<DIR, decltype(&closedir)> stream(fdopendir(reader.Get()), closedir);
  if (!stream) return SystemError("open", name, errno);
  static_cast<void>(reader.Release());  // The stream owns it now.

  errno = 0;
  while (const dirent* entry = readdir(stream.get())) {
    const std::string_view found = entry->d_name;
    if (found != "." && found != "..") directory.entries.emplace_back(found);
  }
  if (errno != 0) return SystemError("readdir", name, errno);
  std::ranges::sort(directory.entries, std::greater());
  return directory;
}

Result<Directory> listHome(const std::string& path) {
  VESK_TRY(checkHome(path));
  Descriptor parent = VESK_TRY(openDirectory(AT_FDCWD, "/"));
  for (const auto& element : Split(path, '/')) {
    if (!element.empty()) parent = VESK_TRY(openDirectory(parent.Get(), std::string(element)));
  }
  return list(parent.Get(), ".");
}

/// Removes a file or an empty directory, and returns the error number. A directory with something
/// mounted on it gives EBUSY, whatever it holds.
int removeEntry(int parent, const std::string& name) {
  if (unlinkat(parent, name.c_str(), 0) == 0) return 0;
  if (errno != EISDIR) return errno;
  return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

/// Removes as much as it can of an entry and what lies under it, and returns the first failure. The
/// depth is the user's choice, so the walk keeps its own stack.
Result<> removeAll(int parent, const std::string& name) {
  Result<> outcome;
  std::vector<Directory> open(1);
  open[0].entries = {name};
  const auto top = [&] { return open.size() == 1 ? parent : open.back().descriptor.Get(); };
  const auto give_up = [&](Error error) {
    if (outcome) outcome = std::move(error);
  };

  while (!open[0].entries.empty()) {
    const bool emptied = open.back().entries.empty();
    if (emptied) open.pop_back();
    const std::string& entry = open.back().entries.back();
    const int failure = removeEntry(top(), entry);
    if (!emptied && (failure == ENOTEMPTY || failure == EEXIST)) {
      auto below = list(top(), entry);
      if (below) {
        open.push_back(*std::move(below));
        continue;
      }
      give_up(below.error());
    } else if (failure != 0) {
      give_up(SystemError("unlinkat", entry, failure));
    }
    open.back().entries.pop_back();
  }
  return outcome;
}

}  // namespace

Result<> checkHome(std::string_view path) {
  if (!path.starts_with('/') || path.contains('\0') ||
      !std::filesystem::path(path).lexically_normal().has_relative_path()) {
    return Fail("Needs a valid home path, got %q", path);
  }
  return {};
}

void emptyHome(const Context& ctx, const std::string& path) {
  const auto home = listHome(path);
  if (!home) {
    log::Warningf(ctx, "couldn't list %s directory content: %v", path, home.error());
    return;
  }
  for (auto entry = home->entries.rbegin(); entry != home->entries.rend(); ++entry) {
    if (const auto removed = removeAll(home->descriptor.Get(), *entry); !removed) {
      log::Warningf(ctx, "couldn't cleanup %s directory content: %v", path, removed.error());
    }
  }
}

}  // namespace vesk::machines
