#include "location-agent/permissions.h"

#include <giomm/error.h>
#include <giomm/settingsschemasource.h>
#include <glibmm/variantdict.h>

#include <optional>
#include <tuple>
#include <utility>

namespace ag {
namespace {

constexpr char kLocationEnabled[] = "location-enabled";
constexpr char kRememberedApps[] = "remembered-apps";

/// Whether the application was allowed, and the level that it had asked for.
using Answer = std::tuple<bool, guint32>;

/// Not a std::map: Glib::ustring compares by collation, in which two different ids can be equal.
using Answers = Glib::RefPtr<Glib::VariantDict>;

Glib::RefPtr<Gio::Settings> open_settings() {
  // GIO aborts when it is asked for a schema that it does not have.
  const auto source = Gio::SettingsSchemaSource::get_default();
  if (!source || !source->lookup(kApplicationId, /*recursive=*/true)) {
    throw Gio::Error(
        Gio::Error::NOT_FOUND,
        Glib::ustring::sprintf("The settings schema '%s' is not installed", kApplicationId));
  }
  return Gio::Settings::create(kApplicationId);
}

Answers read_answers(const Glib::RefPtr<Gio::Settings>& settings) {
  Glib::VariantBase answers;
  settings->get_value(kRememberedApps, answers);
  return Glib::VariantDict::create(answers);
}

/// An entry of another type counts as none.
std::optional<Answer> find_answer(const Answers& answers, const Glib::ustring& desktop_id) {
  gboolean authorized = false;
  guint32 level = 0;
  if (!g_variant_dict_lookup(answers->gobj(), desktop_id.c_str(), "(bu)", &authorized, &level)) {
    return std::nullopt;
  }
  return Answer{authorized, level};
}

}  // namespace

Permissions::Permissions() : settings_(open_settings()) {
  settings_->signal_changed(kLocationEnabled).connect(sigc::hide(level_changed_.make_slot()));
}

Accuracy Permissions::max_accuracy_level() const {
  return settings_->get_boolean(kLocationEnabled) ? Accuracy::kExact : Accuracy::kNone;
}

bool Permissions::allows(const Glib::ustring& desktop_id, Accuracy level) const {
  const std::optional<Answer> answer = find_answer(read_answers(settings_), desktop_id);
  if (!answer) return false;
  const auto [authorized, allowed] = *answer;
  return authorized && allowed >= std::to_underlying(level);
}

void Permissions::remember_app(const Glib::ustring& desktop_id, bool authorized, Accuracy level) {
  const Answer answer{authorized, std::to_underlying(level)};
  const Answers answers = read_answers(settings_);
  if (find_answer(answers, desktop_id) == answer) return;
  answers->insert_value(desktop_id, answer);
  settings_->set_value(kRememberedApps, Glib::VariantBase(g_variant_dict_end(answers->gobj())));
}

}  // namespace ag
