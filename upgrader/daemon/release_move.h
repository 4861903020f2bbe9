#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A check or a run that moves the package sources to another release notes the move before it
// rewrites them. A check forgets it once its lists are back, a run once the old release's packages
// are removed. One that is cut short in between leaves the note, and the next check or run takes
// the move up from there: by then the running system may report the new release already, and the
// lists may name any release of the note.
namespace upgrader::daemon::release_move {

/// The note's text: the release moved from, then the one moved to, a line each, then a line for
/// each further release and package. What an earlier daemon wrote is its first two lines.
struct Note {
  /// Owns the system's packages until the move is finished.
  std::string from;
  std::string to;
  /// Earlier targets of a move that was never finished, which the lists may still name.
  std::vector<std::string> via;
  /// What the automatic removal of the old release's packages takes away. A removal that was cut
  /// short can leave one installed without the automatic mark that made it go.
  std::vector<std::string> removals;
  /// The source lists whose backup, NAME.save, holds the list from before the move, and those
  /// that the move made. Each is noted before its backup is made, or before it is made.
  std::vector<std::string> saved;
  std::vector<std::string> made;

  bool operator==(const Note&) const = default;
};

/// The note of a move from `from` to `to`, which takes up the releases and the lists that
/// `unfinished` names, and its removals when it moved to the same release.
Note continued(const std::optional<Note>& unfinished, const std::string& from,
               const std::string& to);

/// The releases that the package sources may name while the move is unfinished, but its target.
std::vector<std::string> releases_left(const Note& note);

/// Lower-case letters, digits, ".", "_" and "-", as os-release allows for a codename.
bool is_codename(std::string_view text);

/// Whether the note stands for the list as it was before the move: its backup, or its absence.
bool has_list(const Note& note, const std::string& path);

/// The note, if one was left. Throws, with the reason, when it makes no sense: when it is no
/// regular file that only this user can write, is larger than any note, or holds anything but
/// codenames, package names and the paths of source lists.
std::optional<Note> read();

/// Replaces the note in one step, making its folder if need be, and never through a link. Throws
/// when the note would make no sense or cannot be written, which leaves the previous one.
void write(const Note& note);

/// A note that cannot be removed is logged.
void finish();

}  // namespace upgrader::daemon::release_move
