/*
 * Loads catalogues from the paths that the resolver gives and caches them by locale.
 */
#include "vesk/i18n/tolkat/translations.h"

#include "vesk/base/file.h"

namespace vesk::i18n::tolkat {
namespace {

Result<Catalog> readCatalog(const std::string& path) { return ParseMO(VESK_TRY(ReadFile(path))); }

}  // namespace

Translations::Translations(std::string root, std::string domain, Resolver resolver)
    : root_(std::move(root)), domain_(std::move(domain)), resolver_(std::move(resolver)) {}

std::shared_ptr<const Catalog> Translations::Locale(const std::string& locale) {
  // A failed load is cached as an empty catalogue, so the file is not tried again here and the
  // lookup below finds an entry.
  if (!cache_.contains(locale)) load(locale);
  return cache_[locale];
}

void Translations::Preload(const std::vector<std::string>& locales) {
  for (const auto& locale : locales) load(locale);
}

void Translations::load(const std::string& locale) {
  auto catalog = readCatalog(resolver_(root_, locale, domain_)).value_or(Catalog());
  // Whoever holds the catalogue replaced here keeps it alive through their own pointer.
  cache_[locale] = std::make_shared<const Catalog>(std::move(catalog));
}

}  // namespace vesk::i18n::tolkat
