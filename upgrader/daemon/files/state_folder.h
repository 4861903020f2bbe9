#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "upgrader/daemon/files/descriptor.h"

namespace upgrader::daemon::files {

/// /var/lib/tirel-os-upgrader, where the daemon keeps the notes that outlive a check or a run.
inline constexpr const char* kStateFolder = "/var/lib/tirel-os-upgrader";

/// The state folder, never a link in its place. With `make` it is made if missing and set to 0755,
/// whatever the file-creation mask: a user who could write there could choose what root removes.
/// None when it is missing and not to be made. Failures throw.
std::optional<Descriptor> open_state_folder(bool make);

/// Whether a file of the state folder can only have been written by this user: a regular file that
/// it owns and that neither its group nor others may write.
bool is_own_state_file(const Descriptor& file);

/// A file of the state folder that decides what root changes. A line is a kind and the fields
/// that the kind has, separated by spaces and each escaped as C does, so that any text survives.
/// Before them come as many lines as lead, each read whole as one field.
struct StateFile {
  /// Says, in a message, what the file is: "The note of an unfinished release move".
  std::string_view what;
  /// Says, in a message, what to do about one that makes no sense.
  std::string_view remedy;
  std::string_view name;
  /// Each kind of line, with the number of fields after it.
  std::vector<std::pair<std::string_view, std::size_t>> kinds;
  std::size_t leading_lines = 0;

  std::string path() const;
  /// The error of a file that makes no sense, with the reason and what to do.
  Glib::Error senseless(const std::string& reason) const;

  /// The lines, each as its fields. None without the file. Throws `senseless` when the file is a
  /// link or anything but a regular file, another user could have written it, it is larger than
  /// any such file, or a line is of no kind that it may hold.
  std::optional<std::vector<std::vector<std::string>>> read() const;
  /// Replaces the file in one step, making the folder if need be, and never through a link.
  /// Throws when it cannot be written, which leaves the previous one.
  void write(const std::vector<std::vector<std::string>>& lines) const;
  /// Throws when the file is there still.
  void remove() const;
};

}  // namespace upgrader::daemon::files
