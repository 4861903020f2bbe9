#include "location-agent/accuracy.h"

#include <glib/gi18n-lib.h>

namespace ag {
namespace {

const char* phrase(Accuracy level) {
  switch (level) {
    case Accuracy::kCountry:
      return _("the current country");
    case Accuracy::kCity:
      return _("the nearest city or town");
    case Accuracy::kNeighborhood:
      return _("the nearest neighborhood");
    case Accuracy::kStreet:
      return _("the nearest street");
    case Accuracy::kExact:
      return _("your exact location");
    default:
      return _("your location");
  }
}

}  // namespace

Glib::ustring accuracy_to_string(const Glib::ustring& app_name, Accuracy level) {
  // TRANSLATORS: an application's name, then a phrase such as "the nearest street".
  return Glib::ustring::sprintf(_("%s will be able to detect %s."), app_name, phrase(level));
}

}  // namespace ag
