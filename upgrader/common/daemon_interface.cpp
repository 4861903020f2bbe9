#include "upgrader/common/daemon_interface.h"

#include "upgrader/common/error.h"

namespace upgrader::common {

GDBusInterfaceInfo* daemon_interface_info() {
  constexpr const char* kXml =
#include "daemon_interface.xml.inc"
      ;
  static const Owned<GDBusNodeInfo, g_dbus_node_info_unref> kNode(
      checked(g_dbus_node_info_new_for_xml, kXml));
  return g_dbus_node_info_lookup_interface(kNode.get(), kDaemonInterfaceName);
}

}  // namespace upgrader::common
