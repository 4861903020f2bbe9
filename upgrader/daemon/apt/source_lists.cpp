#include "upgrader/daemon/apt/source_lists.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "upgrader/daemon/apt/source_line.h"
#include "upgrader/daemon/files/descriptor.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/pattern.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::apt {
namespace {

constexpr const char* kMainList = "/etc/apt/sources.list";
constexpr const char* kListDirectory = "/etc/apt/sources.list.d";

std::string or_default(const std::string& backup_suffix) {
  return backup_suffix.empty() ? "save" : backup_suffix;
}

std::vector<std::string> entries_ending_in(const std::string& ending) {
  std::vector<std::string> paths;
  for (const auto& name : files::list_directory(kListDirectory)) {
    if (name.ends_with(ending)) paths.push_back(kListDirectory + ("/" + name));
  }
  return paths;
}

/// The records are broadcast on the system bus, where every user can read them.
std::string without_credentials(const std::string& uri) {
  static const Pattern kPattern("^([^/]*://)[^/]*@(.*)$");
  const auto groups = kPattern.match(uri);
  return groups ? (*groups)[1] + (*groups)[2] : uri;
}

std::string record_of(const SourceLine& line) {
  return join(
      {line.type(), without_credentials(line.uri()), line.dist(), join(line.components(), ",")},
      " ");
}

struct Rewrite {
  std::vector<std::string> process_files() const {
    std::vector<std::string> removed;
    if (std::ranges::all_of(from, &std::string::empty)) return removed;
    const auto others = entries_ending_in("list");
    process_file(kMainList, removed);
    for (const auto& path : others) process_file(path, removed);
    return removed;
  }

  void process_file(const std::string& path, std::vector<std::string>& removed) const {
    std::string content;
    bool changed = false;
    bool names_origin = false;
    bool names_later_release = false;
    for (const auto& text : split_lines(files::read_file(path))) {
      SourceLine line(text);
      for (const auto& codename : from) {
        const bool moved = line.change_distribution(codename, to);
        (codename == origin ? names_origin : names_later_release) |= moved;
        changed |= moved;
      }
      if (path != kMainList && !line.is_whitelisted() && line.disable()) {
        removed.push_back(record_of(line));
        changed = true;
      }
      content += line.line() + "\n";
    }
    if (!changed || !backup_suffix) return;
    // A list that names only a release that an unfinished move took it to was rewritten or made by
    // that move: the backup that the move made holds the list as it was before, if it was there.
    const bool moved_before = names_later_release && !names_origin;
    files::replace_file(path, content, moved_before ? "" : *backup_suffix);
  }

  /// The longest first, so that none is taken for a part of another.
  std::vector<std::string> from;
  /// The release that the move began from; the others of `from` are those it went on to.
  std::string origin;
  std::string to;
  std::optional<std::string> backup_suffix;  ///< None for a dry run.
};

void restore_file(const std::string& backup, const std::string& suffix) {
  const auto list = backup.substr(0, backup.size() - suffix.size() - 1);
  if (std::rename(backup.c_str(), list.c_str()) != 0) throw files::errno_error("restoring", list);
}

}  // namespace

std::vector<std::string> process_repos(const std::vector<std::string>& from_codenames,
                                       const std::string& to_codename,
                                       const std::string& backup_suffix) {
  auto from = from_codenames;
  std::ranges::sort(from, [](const std::string& one, const std::string& other) {
    return std::pair(one.size(), other) > std::pair(other.size(), one);
  });
  const auto origin = from_codenames.empty() ? std::string() : from_codenames.front();
  return Rewrite{std::move(from), origin, to_codename, or_default(backup_suffix)}.process_files();
}

bool has_source(const std::string& list_name, const SourceLine& line) {
  // An empty name and ".." name the directory, which cannot be read as a list.
  if (list_name.contains('/')) return false;
  std::string text;
  try {
    text = files::read_file(kListDirectory + ("/" + list_name));
  } catch (const Glib::Error&) {
    return false;
  }
  return std::ranges::any_of(split_lines(text), [&](const std::string& present) {
    const SourceLine source(present);
    return source.is_enabled() && source.has_same_source(line);
  });
}

std::vector<std::string> simulate_process_repos(const std::string& from_codename,
                                                const std::string& to_codename) {
  return Rewrite{{from_codename}, from_codename, to_codename, std::nullopt}.process_files();
}

void restore_repos(const std::string& backup_suffix) {
  const auto suffix = or_default(backup_suffix);
  const auto others = entries_ending_in(suffix);
  const auto main_backup = kMainList + ("." + suffix);
  if (access(main_backup.c_str(), F_OK) == 0) restore_file(main_backup, suffix);
  for (const auto& backup : others) restore_file(backup, suffix);
}

}  // namespace upgrader::daemon::apt
