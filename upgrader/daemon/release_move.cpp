#include "upgrader/daemon/release_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/files/descriptor.h"
#include "upgrader/daemon/files/staged_file.h"
#include "upgrader/daemon/files/state_folder.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::release_move {
namespace {

using files::Descriptor;

constexpr const char* kNoteName = "release-move";
constexpr const char* kNotePath = "/var/lib/tirel-os-upgrader/release-move";
constexpr mode_t kNoteMode = 0644;
/// Far more than the packages of any release: a note of this size is no note of ours.
constexpr std::size_t kMaxSize = 1 << 20;
constexpr std::string_view kVia = "via ";
constexpr std::string_view kRemoval = "remove ";

Glib::Error senseless(const std::string& reason) {
  return common::io_error(G_IO_ERROR_INVALID_DATA,
                          std::string("The note of an unfinished release move, ") + kNotePath +
                              ", makes no sense: " + reason +
                              ". Remove it to move from the release that the system reports");
}

bool is_package_name(std::string_view text) {
  const auto allowed = [](char letter) {
    return g_ascii_islower(letter) || g_ascii_isdigit(letter) || letter == '+' || letter == '-' ||
           letter == '.';
  };
  return !text.empty() && (g_ascii_islower(text[0]) || g_ascii_isdigit(text[0])) &&
         std::ranges::all_of(text, allowed);
}

void add_once(std::vector<std::string>& names, const std::string& name) {
  if (!name.empty() && std::ranges::find(names, name) == names.end()) names.push_back(name);
}

/// Why the note makes no sense, or nothing when it does.
std::optional<std::string> fault_of(const Note& note) {
  if (!is_codename(note.from)) return "its first line is no codename";
  if (!is_codename(note.to)) return "its second line is no codename";
  if (note.from == note.to) return "it moves from the release that it moves to";
  if (!std::ranges::all_of(note.via, is_codename)) return "a release on the way is no codename";
  if (!std::ranges::all_of(note.removals, is_package_name)) return "a removal is no package name";
  return std::nullopt;
}

Note parse(const std::string& text) {
  const auto lines = split_lines(text);
  if (lines.size() < 2) throw senseless("it has fewer than two lines");
  Note note{.from = lines[0], .to = lines[1]};
  for (auto line = lines.begin() + 2; line != lines.end(); ++line) {
    if (line->starts_with(kVia)) {
      note.via.push_back(line->substr(kVia.size()));
    } else if (line->starts_with(kRemoval)) {
      note.removals.push_back(line->substr(kRemoval.size()));
    } else {
      throw senseless("its line " + std::to_string(line - lines.begin() + 1) +
                      " names no release and no package");
    }
  }
  if (const auto fault = fault_of(note)) throw senseless(*fault);
  return note;
}

std::string text_of(const Note& note) {
  std::string text = note.from + "\n" + note.to + "\n";
  for (const auto& release : note.via) text += std::string(kVia) + release + "\n";
  for (const auto& package : note.removals) text += std::string(kRemoval) + package + "\n";
  return text;
}

std::string read_bounded(const Descriptor& file) {
  std::string text;
  for (auto piece = file.read(); !piece.empty(); piece = file.read()) {
    text += piece;
    if (text.size() > kMaxSize) throw senseless("it is larger than any note");
  }
  return text;
}

}  // namespace

Note continued(const std::optional<Note>& unfinished, const std::string& from,
               const std::string& to) {
  Note note{.from = from, .to = to};
  if (!unfinished) return note;
  for (const auto& release : {unfinished->from, unfinished->to}) add_once(note.via, release);
  for (const auto& release : unfinished->via) add_once(note.via, release);
  std::erase_if(note.via, [&](const auto& release) { return release == from || release == to; });
  note.removals = unfinished->removals;
  return note;
}

std::vector<std::string> releases_left(const Note& note) {
  std::vector<std::string> releases;
  add_once(releases, note.from);
  for (const auto& release : note.via) add_once(releases, release);
  std::erase(releases, note.to);
  return releases;
}

bool is_codename(std::string_view text) {
  const auto allowed = [](char letter) {
    return g_ascii_islower(letter) || g_ascii_isdigit(letter) || letter == '.' || letter == '_' ||
           letter == '-';
  };
  return !text.empty() && std::ranges::all_of(text, allowed);
}

std::optional<Note> read() {
  const auto folder = files::open_state_folder(/*make=*/false);
  if (!folder) return std::nullopt;
  std::optional<Descriptor> file;
  try {
    file.emplace(folder->open_entry(kNoteName, O_RDONLY | O_NONBLOCK));
  } catch (const Glib::Error& error) {
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return std::nullopt;
    if (error.matches(G_IO_ERROR, G_IO_ERROR_TOO_MANY_LINKS)) {
      throw senseless("it is a symbolic link");
    }
    throw;
  }
  const auto status = file->status();
  if (!S_ISREG(status.st_mode)) throw senseless("it is no regular file");
  if (!files::is_own_state_file(*file)) throw senseless("another user may have written it");
  return parse(read_bounded(*file));
}

void write(const Note& note) {
  if (const auto fault = fault_of(note)) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "The release move cannot be noted, because " + *fault);
  }
  const auto text = text_of(note);
  if (text.size() > kMaxSize) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "The release move cannot be noted: it removes too many packages");
  }
  const auto folder = files::open_state_folder(/*make=*/true);
  files::StagedFile staged(*folder, kNoteName, kNoteMode);
  staged.file().write(text);
  staged.file().set_mode(kNoteMode);
  staged.commit();
}

void finish() {
  try {
    const auto folder = files::open_state_folder(/*make=*/false);
    if (folder && unlinkat(folder->fd(), kNoteName, 0) != 0 && errno != ENOENT) {
      throw files::errno_error("removing", kNotePath);
    }
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace upgrader::daemon::release_move
