#include "upgrader/daemon/release_move.h"

#include <vector>

#include "upgrader/common/delete_file.h"
#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::release_move {
namespace {

/// The release moved from, then the one moved to, a line each.
constexpr const char* kNote = "/var/lib/tirel-os-upgrader/release-move";

}  // namespace

void begin(const std::string& from_codename, const std::string& to_codename) {
  files::create_file(kNote, from_codename + "\n" + to_codename + "\n");
}

std::optional<std::string> unfinished_from(const std::string& to_codename) {
  std::vector<std::string> lines;
  try {
    lines = split_lines(files::read_file(kNote));
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
  if (lines.size() < 2 || lines[0].empty() || lines[1] != to_codename) return std::nullopt;
  return lines[0];
}

void finish() {
  try {
    common::delete_file(kNote, /*delete_itself=*/true, /*is_directory=*/false);
  } catch (const Glib::Error& error) {
    if (!error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) common::log_warning(error);
  }
}

}  // namespace upgrader::daemon::release_move
