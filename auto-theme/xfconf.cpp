#include "auto-theme/xfconf.h"

#include <giomm/dbusconnection.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tirel::auto_theme {
namespace {

using Text = Glib::Variant<Glib::ustring>;
using Reply = std::function<void(Glib::VariantContainerBase&)>;

/// Xfconf answers at once unless it is stopped or overloaded, in which case waiting longer would
/// not help either.
constexpr int kTimeoutMilliseconds = 5000;

struct Property {
  const char* channel;
  const char* name;
};

constexpr auto kThemeProperties = std::to_array<Property>({
    {.channel = "xfwm4", .name = "/general/theme"},
    {.channel = "xsettings", .name = "/Net/ThemeName"},
    {.channel = "xsettings", .name = "/Net/IconThemeName"},
});

/// One run of the three properties, from the first to the last or to the first that times out.
/// It owns itself, through the calls that it waits for.
class Step : public std::enable_shared_from_this<Step> {
 public:
  Step(Glib::ustring name, Glib::RefPtr<Gio::Cancellable> cancellable)
      : name_(std::move(name)), cancellable_(std::move(cancellable)) {}

  void update(std::size_t index);

 private:
  void call(const char* method, const std::vector<Glib::VariantBase>& arguments,
            const char* reply_type, std::size_t index, Reply done);

  Glib::ustring name_;
  Glib::RefPtr<Gio::Cancellable> cancellable_;
  Glib::RefPtr<Gio::DBus::Connection> bus_;
};

void Step::update(std::size_t index) {
  if (index == kThemeProperties.size()) return;
  const Property& property = kThemeProperties.at(index);
  const auto channel = Text::create(property.channel);
  const auto name = Text::create(property.name);
  const auto value = Glib::Variant<Glib::VariantBase>::create(Text::create(name_));
  call("GetProperty", {channel, name}, "(v)", index,
       [this, self = shared_from_this(), channel, name, value,
        index](Glib::VariantContainerBase& current) {
         if (current.get_child().equal(value)) return update(index + 1);
         call("SetProperty", {channel, name, value}, "()", index,
              [this, self, index](auto& /*reply*/) { update(index + 1); });
       });
}

void Step::call(const char* method, const std::vector<Glib::VariantBase>& arguments,
                const char* reply_type, std::size_t index, Reply done) {
  try {
    if (!bus_) bus_ = Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION);
  } catch (const Glib::Error& error) {
    g_debug("leaving the XFCE theme alone: %s", error.what().c_str());
    return;
  }
  const auto finish = [this, self = shared_from_this(), index,
                       done = std::move(done)](const Glib::RefPtr<Gio::AsyncResult>& result) {
    // An abandoned step goes no further, even if its call has been answered.
    if (cancellable_->is_cancelled()) return;
    Glib::VariantContainerBase reply;
    try {
      reply = bus_->call_finish(result);
    } catch (const Glib::Error& error) {
      // A peer that hangs would cost as much again on each call that follows.
      if (error.matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        g_warning("Xfconf did not answer, so the XFCE theme is left as it is: %s",
                  error.what().c_str());
        return;
      }
      g_debug("leaving %s alone: %s", kThemeProperties.at(index).name, error.what().c_str());
      return update(index + 1);
    }
    done(reply);
  };
  bus_->call("/org/xfce/Xfconf", "org.xfce.Xfconf", method,
             Glib::VariantContainerBase::create_tuple(arguments), finish, cancellable_,
             "org.xfce.Xfconf", kTimeoutMilliseconds, Gio::DBus::CALL_FLAGS_NONE,
             Glib::VariantType(reply_type));
}

}  // namespace

XfconfTheme::~XfconfTheme() {
  if (step_) step_->cancel();
}

void XfconfTheme::apply(const Glib::ustring& name) {
  if (step_) step_->cancel();
  step_ = Gio::Cancellable::create();
  std::make_shared<Step>(name, step_)->update(0);
}

}  // namespace tirel::auto_theme
