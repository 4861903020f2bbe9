#include "upgrader/daemon/flatpak/installation.h"

#include <libsoup/soup.h>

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
  if (!request || soup_session_send_message(session.get(), request.get()) != SOUP_STATUS_OK) {
    throw common::io_error(G_IO_ERROR_FAILED, "Failed to fetch flatpak repo file");
  }
  return Bytes(g_bytes_new(request->response_body->data, request->response_body->length));
}

std::set<std::string> take_ids(GPtrArray* refs) {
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

bool Installation::add_remote(const FlatpakRepository& repository) const {
  const auto description = fetch_description(repository.url);
  const Object<FlatpakRemote> remote(
      checked(flatpak_remote_new_from_file, repository.name.c_str(), description.get()));
  try {
    checked(flatpak_installation_add_remote, get(), remote.get(), /*if_needed*/ FALSE, nullptr);
    return true;
  } catch (const Glib::Error& error) {
    if (error.matches(FLATPAK_ERROR, FLATPAK_ERROR_ALREADY_INSTALLED)) return false;
    throw;
  }
}

bool Installation::has_remote(const std::string& name) const {
  try {
    const Object<FlatpakRemote> remote(
        checked(flatpak_installation_get_remote_by_name, get(), name.c_str(), nullptr));
    return true;
  } catch (const Glib::Error& error) {
    if (error.matches(FLATPAK_ERROR, FLATPAK_ERROR_REMOTE_NOT_FOUND)) return false;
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

}  // namespace upgrader::daemon::flatpak
