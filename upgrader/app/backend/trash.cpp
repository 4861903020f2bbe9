#include "upgrader/app/backend/trash.h"

#include <giomm/file.h>

#include "upgrader/app/backend/bus_object.h"
#include "upgrader/common/log.h"

namespace upgrader::backend::trash {
namespace {

constexpr const char* kLocation = "trash://";
constexpr BusObject kFileManager{G_BUS_TYPE_SESSION, "org.gnome.Nautilus", "/org/gnome/Nautilus",
                                 "org.gnome.Nautilus.FileOperations"};

// No recursion: the trash deletes a folder whole, and refuses any change to what is inside one.
void delete_items() {
  try {
    const auto location = Gio::File::create_for_uri(kLocation);
    const auto items = location->enumerate_children(G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                    Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
    while (const auto item = items->next_file()) location->get_child(item->get_name())->remove();
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace

bool is_empty() {
  try {
    const auto info =
        Gio::File::create_for_uri(kLocation)->query_info(G_FILE_ATTRIBUTE_TRASH_ITEM_COUNT);
    return info->get_attribute_uint32(G_FILE_ATTRIBUTE_TRASH_ITEM_COUNT) == 0;
  } catch (const Glib::Error& error) {
    common::log_critical(error);
    return true;
  }
}

void empty_trash() {
  try {
    kFileManager.call("EmptyTrash");
  } catch (const Glib::Error&) {
    delete_items();
  }
}

}  // namespace upgrader::backend::trash
