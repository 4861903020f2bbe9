#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::i18n {

struct Settings {
  std::string localeDir = "/usr/share/locale";
  std::string loc;  ///< Empty: LC_MESSAGES decides, else LANG.
};

/// Chooses the process's catalogue. Call it before any other thread starts. A catalogue that is
/// missing or damaged leaves every text as it is written.
void InitI18nDomain(std::string_view domain, const Settings& settings = {});

/// The result points into the catalogue or at an argument.
std::string_view Translate(std::string_view text);
std::string_view TranslatePlural(std::string_view singular, std::string_view plural,
                                 std::uint32_t count);

}  // namespace vesk::i18n
