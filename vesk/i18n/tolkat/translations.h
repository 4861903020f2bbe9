#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vesk/i18n/tolkat/catalog.h"

namespace vesk::i18n::tolkat {

/// The catalogues of one domain, by locale. For one thread at a time.
class Translations {
 public:
  /// Gives the path of a locale's catalogue, or "" when it has none.
  using Resolver = std::function<std::string(const std::string& root, const std::string& locale,
                                             const std::string& domain)>;

  Translations(std::string root, std::string domain, Resolver resolver);

  /// Loaded on first use. Never null: a missing or damaged file gives an empty catalogue.
  std::shared_ptr<const Catalog> Locale(const std::string& locale);

  /// Loads the locales now, even those that were loaded before.
  void Preload(const std::vector<std::string>& locales);

 private:
  void load(const std::string& locale);

  std::map<std::string, std::shared_ptr<const Catalog>> cache_;
  std::string root_;
  std::string domain_;
  Resolver resolver_;
};

}  // namespace vesk::i18n::tolkat
