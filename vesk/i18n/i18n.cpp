/*
 * Picks one message catalogue for the process and answers lookups from it. InitI18nDomain works
 * out the locale, has Translations load the file that langpackResolver finds, and keeps the result
 * in chosenCatalog. The two lookup functions read that pointer without a lock, so it must not
 * change while other threads run.
 */
#include "vesk/i18n/i18n.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "vesk/base/format.h"
#include "vesk/base/text.h"
#include "vesk/i18n/tolkat/translations.h"

namespace vesk::i18n {
namespace {

/// Null until InitI18nDomain. It is never destroyed: a thread may still log while the process ends.
std::shared_ptr<const tolkat::Catalog>& chosenCatalog() {
  [[clang::no_destroy]] static std::shared_ptr<const tolkat::Catalog> catalog;
  return catalog;
}

/// Tries "pt_BR" before "pt", and for each a language pack before the catalogue that we ship.
std::string langpackResolver(const std::string& root, const std::string& locale,
                             const std::string& domain) {
  // A sibling of the root: "/usr/share/locale" gives "/usr/share/locale-langpack".
  const std::string langpack = std::filesystem::path(root).parent_path() / "locale-langpack";
  for (const std::string_view name : {std::string_view(locale), Before(locale, '_')}) {
    for (const std::string& directory : {langpack, root}) {
      auto path = Sprintf("%s/%s/LC_MESSAGES/%s.mo", directory, name, domain);
      // With an error code, a check that fails counts as "not there" instead of throwing.
      if (std::error_code ignored; std::filesystem::exists(path, ignored)) return path;
    }
  }
  return "";
}

std::string_view localeOfEnvironment() {
  for (const char* variable : {"LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset, so LANG still gets its turn.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

void InitI18nDomain(std::string_view domain, const Settings& settings) {
  tolkat::Translations translations(settings.localeDir, std::string(domain), langpackResolver);
  const auto locale = settings.loc.empty() ? localeOfEnvironment() : settings.loc;
  // "de_DE.UTF-8@euro" becomes "de_DE". The shared pointer keeps the catalogue alive after
  // `translations` is gone.
  chosenCatalog() = translations.Locale(std::string(Before(Before(locale, '@'), '.')));
}

std::string_view Translate(std::string_view text) {
  const auto& catalog = chosenCatalog();
  return catalog ? catalog->Gettext(text) : text;
}

std::string_view TranslatePlural(std::string_view singular, std::string_view plural,
                                 std::uint32_t count) {
  const auto& catalog = chosenCatalog();
  return catalog ? catalog->NGettext(singular, plural, count) : singular;
}

}  // namespace vesk::i18n
