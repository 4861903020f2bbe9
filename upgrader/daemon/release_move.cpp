#include "upgrader/daemon/release_move.h"

#include <algorithm>
#include <array>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/files/state_folder.h"

namespace upgrader::daemon::release_move {
namespace {

constexpr const char* kMainList = "/etc/apt/sources.list";
constexpr std::string_view kListFolder = "/etc/apt/sources.list.d/";

const files::StateFile kNote = {
    .what = "The note of an unfinished release move",
    .remedy = "Remove it to move from the release that the system reports",
    .name = "release-move",
    .kinds = {{"via", 1}, {"remove", 1}, {"saved", 1}, {"made", 1}},
    .leading_lines = 2,
};

bool is_package_name(std::string_view text) {
  const auto allowed = [](char letter) {
    return g_ascii_islower(letter) || g_ascii_isdigit(letter) || letter == '+' || letter == '-' ||
           letter == '.';
  };
  return !text.empty() && (g_ascii_islower(text[0]) || g_ascii_isdigit(text[0])) &&
         std::ranges::all_of(text, allowed);
}

/// The main list, or a file of the lists' folder.
bool is_list_path(std::string_view path) {
  if (path == kMainList) return true;
  if (!path.starts_with(kListFolder)) return false;
  const auto name = path.substr(kListFolder.size());
  return !name.empty() && name != "." && name != ".." && !name.contains('/');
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
  if (!std::ranges::all_of(note.saved, is_list_path) ||
      !std::ranges::all_of(note.made, is_list_path)) {
    return "a list is none of the package sources";
  }
  return std::nullopt;
}

/// The lists of each kind after the first two lines, in the order of `kinds`.
std::array<std::vector<std::string>*, 4> lists_of(Note& note) {
  return {&note.via, &note.removals, &note.saved, &note.made};
}

Note parse(const std::vector<std::vector<std::string>>& lines) {
  if (lines.size() < 2) throw kNote.senseless("it has fewer than two lines");
  Note note{.from = lines[0][0], .to = lines[1][0]};
  const auto lists = lists_of(note);
  for (auto line = lines.begin() + 2; line != lines.end(); ++line) {
    const auto kind = std::ranges::find(kNote.kinds, line->front(),
                                        &std::pair<std::string_view, std::size_t>::first);
    lists[kind - kNote.kinds.begin()]->push_back((*line)[1]);
  }
  if (const auto fault = fault_of(note)) throw kNote.senseless(*fault);
  return note;
}

std::vector<std::vector<std::string>> lines_of(Note note) {
  std::vector<std::vector<std::string>> lines = {{note.from}, {note.to}};
  const auto lists = lists_of(note);
  for (std::size_t index = 0; index < lists.size(); ++index) {
    for (const auto& item : *lists[index]) {
      lines.push_back({std::string(kNote.kinds[index].first), item});
    }
  }
  return lines;
}

}  // namespace

Note continued(const std::optional<Note>& unfinished, const std::string& from,
               const std::string& to) {
  Note note{.from = from, .to = to};
  if (!unfinished) return note;
  for (const auto& release : {unfinished->from, unfinished->to}) add_once(note.via, release);
  for (const auto& release : unfinished->via) add_once(note.via, release);
  std::erase_if(note.via, [&](const auto& release) { return release == from || release == to; });
  // A later upgrade to another release is an upgrade of its own: what an administrator kept of
  // the first one's removals since, it keeps.
  if (unfinished->to == to) note.removals = unfinished->removals;
  note.saved = unfinished->saved;
  note.made = unfinished->made;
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

bool has_list(const Note& note, const std::string& path) {
  return std::ranges::find(note.saved, path) != note.saved.end() ||
         std::ranges::find(note.made, path) != note.made.end();
}

std::optional<Note> read() {
  const auto lines = kNote.read();
  if (!lines) return std::nullopt;
  return parse(*lines);
}

void write(const Note& note) {
  if (const auto fault = fault_of(note)) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "The release move cannot be noted, because " + *fault);
  }
  kNote.write(lines_of(note));
}

void finish() {
  try {
    kNote.remove();
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace upgrader::daemon::release_move
