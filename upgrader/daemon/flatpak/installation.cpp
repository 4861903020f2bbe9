/*
 * Wraps the system's libflatpak installation and turns its errors into exceptions or, where a
 * caller expects them, into plain results. Adding a remote first downloads its description, then
 * goes through `add`, which reports a taken name as false. `add_or_mend_remote` goes on from that
 * answer: it compares the remote that is present with the description and may supply a missing
 * key. The queries copy libflatpak's results into standard containers that callers own.
 */
#include "upgrader/daemon/flatpak/installation.h"

#include <libsoup/soup.h>
#include <sys/stat.h>

#include <span>

#include "upgrader/common/error.h"

namespace upgrader::daemon::flatpak {
namespace {

using common::checked;
using common::Object;
using Bytes = common::Owned<GBytes, g_bytes_unref>;

Bytes fetch_description(const std::string& url) {
  const Object<SoupSession> session(soup_session_new());
  const Object<SoupMessage> request(soup_message_new(SOUP_METHOD_GET, url.c_str()));
  // soup_message_new gives null for an address that it cannot parse. Any status but 200 fails as
  // well, and the call blocks until the answer is complete.
  if (!request || soup_session_send_message(session.get(), request.get()) != SOUP_STATUS_OK) {
    throw common::io_error(G_IO_ERROR_FAILED, "Failed to fetch flatpak repo file");
  }
  // g_bytes_new copies the body, which would otherwise be freed with the request on return.
  return Bytes(g_bytes_new(request->response_body->data, request->response_body->length));
}

/// The key that the description vouches for, if it gives one.
Bytes key_of(const Bytes& description) {
  const common::Owned<GKeyFile, g_key_file_free> file(g_key_file_new());
  gsize size = 0;
  const auto* data = g_bytes_get_data(description.get(), &size);
  // Text that is no key file and a file without the key both give null bytes instead of an error,
  // so callers must test the result.
  if (g_key_file_load_from_data(file.get(), static_cast<const char*>(data), size, G_KEY_FILE_NONE,
                                nullptr) == 0) {
    return Bytes(nullptr);
  }
  const common::Owned<char, g_free> text(
      g_key_file_get_string(file.get(), "Flatpak Repo", "GPGKey", nullptr));
  if (!text) return Bytes(nullptr);
  gsize length = 0;
  guchar* key = g_base64_decode(text.get(), &length);
  // The bytes take over the decoded buffer, so it must not be freed here.
  return Bytes(g_bytes_new_take(key, length));
}

std::set<std::string> take_ids(GPtrArray* refs) {
  // Owning the array from the start releases it even if building the set throws.
  const common::Owned<GPtrArray, g_ptr_array_unref> owner(refs);
  std::set<std::string> ids;
  for (void* ref : std::span(refs->pdata, refs->len)) {
    ids.insert(common::take_string(flatpak_ref_format_ref(static_cast<FlatpakRef*>(ref))));
  }
  return ids;
}

}  // namespace

Installation::Installation() : installation_(checked(flatpak_installation_new_system, nullptr)) {
  if (!installation_) {
    throw common::io_error(
        G_IO_ERROR_FAILED,
        g_dgettext("tirel-os-upgrader", "Did not find suitable Flatpak installation."));
  }
}

bool Installation::add_remote(const FlatpakRepository& repository,
                              const std::string& comment) const {
  return add(repository.name, fetch_description(repository.url).get(), comment);
}

void Installation::add_or_mend_remote(const FlatpakRepository& repository) const {
  const auto description = fetch_description(repository.url);
  if (add(repository.name, description.get(), "")) return;
  // Parsed only to compare its location with that of the present remote; this object is never
  // added.
  const Object<FlatpakRemote> wanted(
      checked(flatpak_remote_new_from_file, repository.name.c_str(), description.get()));
  const Object<FlatpakRemote> present(
      checked(flatpak_installation_get_remote_by_name, get(), repository.name.c_str(), nullptr));
  // A remote of that name elsewhere is somebody else's, as it is.
  if (common::take_string(flatpak_remote_get_url(present.get())) !=
          common::take_string(flatpak_remote_get_url(wanted.get())) ||
      flatpak_remote_get_gpg_verify(present.get()) == 0 || has_own_key(repository.name)) {
    return;
  }
  const auto key = key_of(description);
  if (!key) return;
  flatpak_remote_set_gpg_key(present.get(), key.get());
  // Setting the key changes only the object in memory; this call stores it in the installation.
  checked(flatpak_installation_modify_remote, get(), present.get(), nullptr);
}

bool Installation::has_remote(const std::string& name) const {
  // A remote without a comment still counts, since `remote_comment` then gives an empty string and
  // not none.
  return remote_comment(name).has_value();
}

std::optional<std::string> Installation::remote_comment(const std::string& name) const {
  try {
    const Object<FlatpakRemote> remote(
        checked(flatpak_installation_get_remote_by_name, get(), name.c_str(), nullptr));
    char* comment = flatpak_remote_get_comment(remote.get());
    return comment == nullptr ? std::string() : common::take_string(comment);
  } catch (const Glib::Error& error) {
    // Only this error means that there is no remote; others are passed on, so that a failed lookup
    // is not mistaken for absence.
    if (error.matches(FLATPAK_ERROR, FLATPAK_ERROR_REMOTE_NOT_FOUND)) return std::nullopt;
    throw;
  }
}

void Installation::remove_remote(const std::string& name) const {
  checked(flatpak_installation_remove_remote, get(), name.c_str(), nullptr);
}

std::set<std::string> Installation::installed_ids() const {
  return take_ids(checked(flatpak_installation_list_installed_refs, get(), nullptr));
}

std::set<std::string> Installation::updatable_ids() const {
  return take_ids(checked(flatpak_installation_list_installed_refs_for_update, get(), nullptr));
}

bool Installation::add(const std::string& name, GBytes* description,
                       const std::string& comment) const {
  const Object<FlatpakRemote> remote(
      checked(flatpak_remote_new_from_file, name.c_str(), description));
  // An empty comment leaves in place whatever comment the description itself brought.
  if (!comment.empty()) flatpak_remote_set_comment(remote.get(), comment.c_str());
  try {
    // With if_needed set, libflatpak would report success for a taken name, and callers could not
    // tell whether the remote is theirs to remove.
    checked(flatpak_installation_add_remote, get(), remote.get(), /*if_needed*/ FALSE, nullptr);
    return true;
  } catch (const Glib::Error& error) {
    if (error.matches(FLATPAK_ERROR, FLATPAK_ERROR_ALREADY_INSTALLED)) return false;
    throw;
  }
}

bool Installation::has_own_key(const std::string& name) const {
  // The repository keeps each remote's trusted keys beside its configuration.
  const Object<GFile> base(flatpak_installation_get_path(get()));
  // For the remote "flathub" this is repo/flathub.trustedkeys.gpg below the installation's path.
  const auto keyring =
      common::take_string(g_file_get_path(base.get())) + "/repo/" + name + ".trustedkeys.gpg";
  struct stat status{};
  // An empty keyring counts as no key, and so does one that cannot be examined.
  return stat(keyring.c_str(), &status) == 0 && status.st_size > 0;
}

}  // namespace upgrader::daemon::flatpak
