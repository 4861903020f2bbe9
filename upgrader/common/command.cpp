#include "upgrader/common/command.h"

#include <glibmm/spawn.h>

namespace upgrader::common {

CommandResult run_command(const std::vector<std::string>& arguments) {
  CommandResult result;
  int wait_status = 0;
  Glib::spawn_sync("", arguments, Glib::SPAWN_SEARCH_PATH, {}, &result.output, &result.errors,
                   &wait_status);
  result.succeeded = wait_status == 0;
  return result;
}

}  // namespace upgrader::common
