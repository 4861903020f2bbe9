#include "location-agent/agent_object.h"

#include <giomm/dbusintrospection.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace ag {
namespace {

constexpr char kPath[] = "/org/freedesktop/GeoClue2/Agent";
constexpr char kInterface[] = "org.freedesktop.GeoClue2.Agent";

// GIO refuses whatever does not fit this description, so the handlers see only the one method,
// with arguments of the right types, and reads of the one property.
constexpr char kDescription[] = R"(
<node>
  <interface name="org.freedesktop.GeoClue2.Agent">
    <method name="AuthorizeApp">
      <arg name="desktop_id" type="s" direction="in"/>
      <arg name="req_accuracy_level" type="u" direction="in"/>
      <arg name="authorized" type="b" direction="out"/>
      <arg name="allowed_accuracy_level" type="u" direction="out"/>
    </method>
    <property name="MaxAccuracyLevel" type="u" access="read"/>
  </interface>
</node>)";

template <typename... Types>
using Tuple = Glib::Variant<std::tuple<Types...>>;

}  // namespace

GeoClue2Agent::GeoClue2Agent(Bus bus, Permissions& permissions,
                             std::function<void(const Request&)> authorize_app)
    : bus_(std::move(bus)),
      permissions_(permissions),
      authorize_app_(std::move(authorize_app)),
      handlers_([this](auto&, auto&, auto&, auto&, auto&, auto& arguments,
                       auto& call) { on_call(arguments, call); },
                [this](Glib::VariantBase& value, auto&...) { value = max_accuracy_level(); }),
      registration_(bus_->register_object(
          kPath, Gio::DBus::NodeInfo::create_for_xml(kDescription)->lookup_interface(kInterface),
          handlers_)) {
  permissions.signal_max_accuracy_level_changed().connect(
      sigc::mem_fun(*this, &GeoClue2Agent::announce_max_accuracy_level));
}

GeoClue2Agent::~GeoClue2Agent() { bus_->unregister_object(registration_); }

// Not call->get_parameters(): glibmm 2.66 drops a reference there that it never took.
void GeoClue2Agent::on_call(const Glib::VariantBase& arguments,
                            const Glib::RefPtr<Gio::DBus::MethodInvocation>& call) const {
  const auto [desktop_id, level] =
      Glib::VariantBase::cast_dynamic<Tuple<Glib::ustring, guint32>>(arguments).get();
  authorize_app_({
      .desktop_id = desktop_id,
      .level = static_cast<Accuracy>(level),
      .reply =
          [call, level](bool authorized) {
            call->return_value(Tuple<bool, guint32>::create({authorized, level}));
          },
  });
}

Glib::VariantBase GeoClue2Agent::max_accuracy_level() const {
  return Glib::Variant<guint32>::create(std::to_underlying(permissions_.max_accuracy_level()));
}

// GeoClue reads the property once, when the agent is added, and from then on follows this signal
// alone. Without it, switching location off would not stop any application.
void GeoClue2Agent::announce_max_accuracy_level() const {
  using Changed = std::map<Glib::ustring, Glib::VariantBase>;
  using Arguments = Tuple<Glib::ustring, Changed, std::vector<Glib::ustring>>;
  const Changed changed{{"MaxAccuracyLevel", max_accuracy_level()}};
  bus_->emit_signal(kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                    /*destination_bus_name=*/{}, Arguments::create({kInterface, changed, {}}));
}

}  // namespace ag
