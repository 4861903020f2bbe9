#include "location-agent/permissions.h"

#include <giomm/error.h>
#include <giomm/settingsschemasource.h>

#include <map>
#include <tuple>
#include <utility>

namespace ag {
namespace {

constexpr char kLocationEnabled[] = "location-enabled";
constexpr char kRememberedApps[] = "remembered-apps";

using Answer = Glib::Variant<std::tuple<bool, guint32>>;
using Answers = std::map<Glib::ustring, Glib::VariantBase>;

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

Answers read_answers(const Gio::Settings& settings) {
  Glib::Variant<Answers> answers;
  settings.get_value(kRememberedApps, answers);
  return answers.get();
}

}  // namespace

Permissions::Permissions() : settings_(open_settings()) {
  settings_->signal_changed(kLocationEnabled).connect(sigc::hide(level_changed_.make_slot()));
}

Accuracy Permissions::max_accuracy_level() const {
  return settings_->get_boolean(kLocationEnabled) ? Accuracy::kExact : Accuracy::kNone;
}

bool Permissions::allows(const Glib::ustring& desktop_id, Accuracy level) const {
  const Glib::VariantBase entry = read_answers(*settings_.get())[desktop_id];
  if (!entry || !entry.is_of_type(Answer::variant_type())) return false;
  const auto [authorized, allowed] = Glib::VariantBase::cast_dynamic<Answer>(entry).get();
  return authorized && allowed >= std::to_underlying(level);
}

void Permissions::remember_app(const Glib::ustring& desktop_id, bool authorized, Accuracy level) {
  const auto answer = Answer::create({authorized, std::to_underlying(level)});
  Answers answers = read_answers(*settings_.get());
  Glib::VariantBase& entry = answers[desktop_id];
  if (entry && entry.equal(answer)) return;
  entry = answer;
  settings_->set_value(kRememberedApps, Glib::Variant<Answers>::create(answers));
}

}  // namespace ag
