#include "upgrader/daemon/dry_run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "upgrader/common/error.h"
#include "upgrader/common/owned.h"
#include "upgrader/daemon/files/staged_file.h"
#include "upgrader/daemon/files/state_folder.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/flatpak/installation.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::dry_run {
namespace {

constexpr const char* kName = "dry-run";
/// Far more than any instructions make, and little enough to read at every start.
constexpr off_t kMaxSize = 1 << 20;

std::string record_path() { return std::string(files::kStateFolder) + "/" + kName; }

std::string escape(const std::string& text) {
  return common::take_string(g_strescape(text.c_str(), nullptr));
}

std::string unescape(const std::string& text) {
  return common::take_string(g_strcompress(text.c_str()));
}

void add_once(std::vector<std::string>& list, const std::string& item) {
  if (std::ranges::find(list, item) == list.end()) list.push_back(item);
}

bool is_simulation_file(const std::string& path) {
  return path.starts_with('/') && (path == kSimulationList || path.ends_with(kSimulationSuffix));
}

void remove_file(const std::string& path, const ErrorHandler& on_error) {
  struct stat status{};
  if (!is_simulation_file(path) || lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return;
  }
  if (unlink(path.c_str()) != 0 && errno != ENOENT) on_error(files::errno_error("deleting", path));
}

void remove_folder(const std::string& path, const ErrorHandler& on_error) {
  if (!path.starts_with('/')) return;
  // One that is not empty has come to be used by somebody else.
  if (rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST &&
      errno != ENOTDIR) {
    on_error(files::errno_error("deleting", path));
  }
}

void remove_remotes(const std::vector<std::string>& names, const ErrorHandler& on_error) {
  if (names.empty()) return;
  try {
    const flatpak::Installation installation;
    for (const auto& name : names) {
      try {
        if (installation.has_remote(name)) installation.remove_remote(name);
      } catch (const Glib::Error& error) {
        on_error(error);
      }
    }
  } catch (const Glib::Error& error) {
    on_error(error);
  }
}

/// The record's text, read through no link and only as far as it may reach. None without one.
std::optional<std::string> read_record() {
  const auto folder = files::open_state_folder(/*make=*/false);
  if (!folder) return std::nullopt;
  const auto file = folder->open_entry(kName, O_RDONLY | O_NONBLOCK);
  if (!files::is_own_state_file(file) || file.status().st_size > kMaxSize) {
    throw common::io_error(G_IO_ERROR_INVALID_DATA, "Not a record of a dry run: " + file.path());
  }
  std::string text;
  for (auto piece = file.read(); !piece.empty(); piece = file.read()) {
    text += piece;
    if (std::cmp_greater(text.size(), kMaxSize)) {
      throw common::io_error(G_IO_ERROR_INVALID_DATA, "Not a record of a dry run: " + file.path());
    }
  }
  return text;
}

}  // namespace

void Record::note_files(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    for (const auto& folder : files::missing_parent_directories(path)) add_once(folders_, folder);
    add_once(files_, path);
  }
  write();
}

void Record::note_remote(const std::string& name) {
  add_once(remotes_, name);
  write();
}

void Record::undo(const ErrorHandler& on_error) const {
  for (const auto& path : files_) remove_file(path, on_error);
  // The innermost first, as a folder goes only once it is empty.
  auto folders = folders_;
  std::ranges::sort(folders, std::ranges::greater{}, &std::string::size);
  for (const auto& folder : folders) remove_folder(folder, on_error);
  remove_remotes(remotes_, on_error);
  if (unlink(record_path().c_str()) != 0 && errno != ENOENT) {
    on_error(files::errno_error("deleting", record_path()));
  }
}

Record Record::left_over() {
  std::optional<std::string> text;
  try {
    text = read_record();
  } catch (const Glib::Error& error) {
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return {};
    throw;
  }
  Record record;
  if (!text) return record;
  for (const auto& line : split_lines(*text)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const auto kind = line.substr(0, tab);
    const auto item = unescape(line.substr(tab + 1));
    if (kind == "file") record.files_.push_back(item);
    if (kind == "folder") record.folders_.push_back(item);
    if (kind == "remote") record.remotes_.push_back(item);
  }
  return record;
}

void Record::write() const {
  std::string text;
  for (const auto& [kind, items] : {std::pair{"file", &files_}, std::pair{"folder", &folders_},
                                    std::pair{"remote", &remotes_}}) {
    for (const auto& item : *items) text += std::string(kind) + "\t" + escape(item) + "\n";
  }
  const auto folder = files::open_state_folder(/*make=*/true);
  // Replaces a link in its place instead of writing through it.
  files::StagedFile staged(*folder, kName, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  staged.file().write(text);
  staged.file().set_mode(S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  staged.commit();
}

}  // namespace upgrader::daemon::dry_run
