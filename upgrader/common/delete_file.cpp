#include "upgrader/common/delete_file.h"

#include <giomm/file.h>

namespace upgrader::common {

void delete_file(const std::string& path, bool delete_itself, bool is_directory) {
  const auto file = Gio::File::create_for_path(path);
  if (is_directory) {
    const auto children = file->enumerate_children("standard::name,standard::type",
                                                   Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
    while (const auto child = children->next_file()) {
      delete_file(path + "/" + child->get_name(), true,
                  child->get_file_type() == Gio::FILE_TYPE_DIRECTORY);
    }
    children->close();
  }
  if (delete_itself) file->remove();
}

}  // namespace upgrader::common
