#include "upgrader/app/backend/launcher.h"

#include <gio/gdesktopappinfo.h>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/common/owned.h"

namespace upgrader::backend {

void launch_app(const std::string& id) {
  const common::Object<GDesktopAppInfo> entry(g_desktop_app_info_new((id + ".desktop").c_str()));
  if (!entry) return;
  try {
    common::checked(g_app_info_launch, G_APP_INFO(entry.get()), nullptr, nullptr);
  } catch (const Glib::Error& error) {
    common::log_critical(error);
  }
}

}  // namespace upgrader::backend
