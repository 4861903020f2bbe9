// A stand-in for the "trash://" location of GVfs, whose package would bring udev and udisks along.
// Named in GTK_MODULES, it shows ~/.local/share/Trash/files. Like the real one, it deletes an item
// whole and refuses to change what is inside an item.

#include <gio/gio.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// GObject must stay the first member, because the casts between the two types rely on their
// sharing an address. The path is owned: make_file allocates it and finalize frees it.
struct TrashFile {
  GObject parent;
  char* path;
};

struct TrashFileClass {
  GObjectClass parent;
};

// Declared ahead because the type macro below refers to it.
void implement_file(GFileIface* file);
G_DEFINE_TYPE_WITH_CODE(TrashFile, trash_file, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_FILE, implement_file))

fs::path trash_folder() { return fs::path(g_get_home_dir()) / ".local/share/Trash/files"; }

fs::path path_of(GFile* file) { return reinterpret_cast<TrashFile*>(file)->path; }

// The caller owns the reference that is returned.
GFile* make_file(const fs::path& path) {
  auto* file = static_cast<TrashFile*>(g_object_new(trash_file_get_type(), nullptr));
  file->path = g_strdup(path.c_str());
  return G_FILE(file);
}

// The type macro needs this function. GObject zeroes a new instance, so the path is null until
// make_file sets it.
void trash_file_init(TrashFile* /*file*/) {}

void trash_file_class_init(TrashFileClass* type) {
  type->parent.finalize = [](GObject* object) {
    g_free(reinterpret_cast<TrashFile*>(object)->path);
    G_OBJECT_CLASS(trash_file_parent_class)->finalize(object);
  };
}

// Counts the direct entries of the folder, whichever attributes were asked for. A folder that is
// absent gives an end iterator through the error code, and so a count of 0.
GFileInfo* query_info(GFile* file, const char*, GFileQueryInfoFlags, GCancellable*, GError**) {
  std::error_code absent;
  const auto count = std::distance(fs::directory_iterator(path_of(file), absent), {});
  GFileInfo* info = g_file_info_new();
  g_file_info_set_attribute_uint32(info, G_FILE_ATTRIBUTE_TRASH_ITEM_COUNT, count);
  return info;
}

// Leaves the listing to GIO's local file of the same path, so the entries carry ordinary local
// attributes.
GFileEnumerator* enumerate_children(GFile* file, const char* attributes, GFileQueryInfoFlags flags,
                                    GCancellable* cancellable, GError** error) {
  g_autoptr(GFile) folder = g_file_new_for_path(path_of(file).c_str());
  return g_file_enumerate_children(folder, attributes, flags, cancellable, error);
}

gboolean delete_file(GFile* file, GCancellable*, GError** error) {
  // An item is a direct child of the trash folder: files/a passes, while files/a/b has the parent
  // files/a and is refused.
  if (path_of(file).parent_path() == trash_folder()) return fs::remove_all(path_of(file)) > 0;
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "Not an item of the trash");
  return FALSE;
}

void implement_file(GFileIface* file) {
  file->resolve_relative_path = [](GFile* base, const char* name) {
    // An absolute name replaces the base path, as the operator of fs::path has it.
    return make_file(path_of(base) / name);
  };
  file->query_info = query_info;
  file->enumerate_children = enumerate_children;
  file->delete_file = delete_file;
}

}  // namespace

extern "C" void gtk_module_init(int* /*argc*/, char*** /*argv*/) {
  // The URI is ignored: a lookup gives the trash folder itself, and items are reached by resolving
  // names against it.
  const auto look_up = [](GVfs*, const char*, gpointer) { return make_file(trash_folder()); };
  g_vfs_register_uri_scheme(g_vfs_get_default(), "trash", look_up, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
}
