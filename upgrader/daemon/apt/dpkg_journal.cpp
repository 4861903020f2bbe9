#include "upgrader/daemon/apt/dpkg_journal.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "upgrader/common/error.h"
#include "upgrader/daemon/files/whole_file.h"

namespace upgrader::daemon::apt {
namespace {

constexpr const char* kJournal = "/var/lib/dpkg/updates";

/// The journal's entries are numbered; dpkg's scratch files beside them are not.
bool is_entry(const std::string& name) {
  return !name.empty() &&
         std::ranges::all_of(name, [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

void require_finished_dpkg() {
  std::vector<std::string> names;
  try {
    names = files::list_directory(kJournal);
  } catch (const Glib::Error& error) {
    // Without a journal nothing is pending.
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return;
    throw;
  }
  if (std::ranges::any_of(names, is_entry)) {
    throw common::io_error(G_IO_ERROR_FAILED,
                           "dpkg was interrupted in the middle of a change: run "
                           "\"dpkg --configure -a\" as root, then check again");
  }
}

}  // namespace upgrader::daemon::apt
