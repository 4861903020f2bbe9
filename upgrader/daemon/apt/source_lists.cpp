/*
 * Moves the system's source lists to another release and looks up sources in them. The real run
 * and the dry run share Rewrite, which edits the parsed lines in memory and collects a record of
 * each source that it switches off. They differ only in the writer: without one, no text leaves
 * memory. has_source stands apart and reads a single list.
 */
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

std::vector<std::string> entries_ending_in(const std::string& ending) {
  std::vector<std::string> paths;
  for (const auto& name : files::list_directory(kListDirectory)) {
    if (name.ends_with(ending)) paths.push_back(kListDirectory + ("/" + name));
  }
  return paths;
}

/// The records are broadcast on the system bus, where every user can read them.
std::string without_credentials(const std::string& uri) {
  // Drops what lies between "://" and the last '@' before the next slash. An '@' further on in the
  // path stays, and a location without credentials comes back unchanged.
  static const Pattern kPattern("^([^/]*://)[^/]*@(.*)$");
  const auto groups = kPattern.match(uri);
  return groups ? (*groups)[1] + (*groups)[2] : uri;
}

// The components are joined by commas, so that spaces separate just the four parts of a record.
std::string record_of(const SourceLine& line) {
  return join(
      {line.type(), without_credentials(line.uri()), line.dist(), join(line.components(), ",")},
      " ");
}

struct Rewrite {
  std::vector<std::string> process_files() const {
    std::vector<std::string> removed;
    // This also holds for an empty vector. With no release to leave, no list is read and no
    // repository is switched off.
    if (std::ranges::all_of(from, &std::string::empty)) return removed;
    // Listed before the main list is processed, so that a directory that cannot be read throws
    // while every list is still untouched.
    const auto others = entries_ending_in("list");
    process_file(kMainList, removed);
    for (const auto& path : others) process_file(path, removed);
    return removed;
  }

  void process_file(const std::string& path, std::vector<std::string>& removed) const {
    std::string content;
    bool changed = false;
    for (const auto& text : split_lines(files::read_file(path))) {
      SourceLine line(text);
      // |= always evaluates its right side, so each codename is tried even after one has changed
      // the line.
      for (const auto& codename : from) changed |= line.change_distribution(codename, to);
      // disable comes last because it changes the line. It answers false for plain comments and
      // for sources already off, so these are not recorded. The record is made after the codename
      // change and thus names the new release.
      if (path != kMainList && !line.is_whitelisted() && line.disable()) {
        removed.push_back(record_of(line));
        changed = true;
      }
      content += line.line() + "\n";
    }
    if (changed && write) write(path, content);
  }

  /// The longest first, so that none is taken for a part of another.
  std::vector<std::string> from;
  std::string to;
  ListWriter write;  ///< None for a dry run.
};

}  // namespace

std::vector<std::string> process_repos(const std::vector<std::string>& from_codenames,
                                       const std::string& to_codename, const ListWriter& write) {
  auto from = from_codenames;
  // Sorts by falling length, and names of equal length alphabetically. With "ab" and "abc", "abc"
  // comes first; otherwise "ab" would match inside it and leave a stray "c".
  std::ranges::sort(from, [](const std::string& one, const std::string& other) {
    return std::pair(one.size(), other) > std::pair(other.size(), one);
  });
  return Rewrite{std::move(from), to_codename, write}.process_files();
}

std::string list_path(const std::string& list_name) { return kListDirectory + ("/" + list_name); }

bool has_source(const std::string& list_name, const SourceLine& line) {
  // An empty name and ".." name the directory, which cannot be read as a list.
  if (list_name.contains('/')) return false;
  std::string text;
  try {
    text = files::read_file(list_path(list_name));
  } catch (const Glib::Error&) {
    return false;
  }
  return std::ranges::any_of(split_lines(text), [&](const std::string& present) {
    const SourceLine source(present);
    // A source that is present but switched off does not count. Whether the given line is itself
    // enabled plays no part.
    return source.is_enabled() && source.has_same_source(line);
  });
}

std::vector<std::string> simulate_process_repos(const std::string& from_codename,
                                                const std::string& to_codename) {
  // A single codename needs no sorting, and the null writer makes this a dry run.
  return Rewrite{{from_codename}, to_codename, nullptr}.process_files();
}

}  // namespace upgrader::daemon::apt
