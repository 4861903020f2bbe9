/*
 * Checks the reader of compiled gettext catalogs and the layers above it: a cache of catalogs by
 * locale, and a domain that picks the locale from the environment. Valid input comes from msgfmt,
 * and damaged files are patched copies of the Polish catalog. The C library is the reference for
 * lookups and plural choice. The Domain tests change the environment and the process-wide domain,
 * so the order of their calls matters.
 */
#include "vesk/i18n/tolkat/catalog.h"

#include <gmock/gmock.h>
#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "vesk/base/file.h"
#include "vesk/i18n/messages.h"
#include "vesk/i18n/tolkat/translations.h"

namespace vesk::i18n::tolkat {
namespace {

namespace fs = std::filesystem;

/// What msgfmt made of po/<language>.po, in "little" or "big" byte order.
std::string catalogPath(std::string_view language, std::string_view order = "little") {
  return Sprintf("%s/%s/LC_MESSAGES/%s.mo", CATALOGS, language, order);
}

std::string polish() { return ReadFile(catalogPath("pl")).value(); }

// Overwrites four bytes in the machine's own byte order. The offset must leave room for them, as
// nothing checks it. Taking and returning the file by value lets calls be nested.
std::string withNumber(std::string file, std::size_t offset, std::uint32_t number) {
  std::memcpy(&file[offset], &number, sizeof number);
  return file;
}

// Replaces as many bytes as new_text has, so both texts must be equally long, or the offsets in
// the catalog's tables would no longer fit. If old_text is absent, replace throws.
std::string withText(std::string file, std::string_view old_text, std::string_view new_text) {
  return file.replace(file.find(old_text), new_text.size(), new_text);
}

// msgfmt puts the two tables of our three entries (the header, "saved %q", "state") here.
constexpr std::size_t kIdTable = 28;
// An entry is a length and an offset of four bytes each, so three entries take 24 bytes and this
// table starts at 52.
constexpr std::size_t kTranslationTable = kIdTable + 24;

TEST(Catalog, AgreesWithTheCLibrary) {
  for (const char* language : {"pl", "ru", "ar"}) {
    // The C library translates in any locale but "C", and looks at LANGUAGE anew when it changes.
    setenv("LANGUAGE", language, 1);
    std::setlocale(LC_ALL, "C");
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    for (const char* order : {"little", "big"}) {
      // The byte order doubles as the domain name, since the files are called little.mo and
      // big.mo.
      bindtextdomain(order, CATALOGS);
      const Catalog catalog = ParseMO(ReadFile(catalogPath(language, order)).value()).value();
      // Without this, two untranslated results could agree and the comparison would prove nothing.
      ASSERT_STRNE(dgettext(order, "state"), "state");
      for (const char* id : {"", "saved %q", "state", "states", "unknown"}) {
        EXPECT_EQ(catalog.Gettext(id), dgettext(order, id));
      }
      // Starts at 4294967196, since -100 wraps, passes the maximum to 0 and ends at 1199. A "<"
      // would end the loop at once.
      for (std::uint32_t n = -100; n != 1200; ++n) {
        ASSERT_EQ(catalog.NGettext("state", "states", n), dngettext(order, "state", "states", n))
            << language << " " << order << " " << n;
        ASSERT_EQ(catalog.NGettext("pool", "pools", n), dngettext(order, "pool", "pools", n));
      }
    }
  }
}

TEST(Catalog, RefusesDamage) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "unexpected EOF"},
      {polish().substr(0, 35), "unexpected EOF"},
      {withNumber(polish(), 0, 7), "Wrong magic 7"},
      {withNumber(polish(), 4, 0x20000), "Unsupported version: 2.0"},
      {withNumber(polish(), 12, 0xfffffffc), "unexpected EOF"},
      {withNumber(polish(), kTranslationTable + 8, 0xffffffff), "unexpected EOF"},
      {withNumber(polish(), kTranslationTable + 12, 0xffffffff), "unexpected EOF"},
      {withText(polish(), "n==1", "n  1"), "Cannot compile"},
  };
  // The header holds the magic at 0, the version at 4, the entry count at 8 and the two table
  // offsets at 12 and 16. A table offset of 0xfffffffc would wrap round in 32-bit sums. Only the
  // unsupported version prints a line.
  testing::internal::CaptureStderr();
  for (const auto& [file, expected] : cases) EXPECT_EQ(ParseMO(file).error().Message(), expected);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::MatchesRegex("[0-9/]{10} [0-9:]{8} major 2 minor 0\n"));
}

TEST(Catalog, RefusesManyHugeStringsInASmallFile) {
  constexpr std::uint32_t kEntries = 10'000;
  std::string file = polish().substr(0, kIdTable) + std::string(std::size_t{8} * kEntries, '\0');
  file = withNumber(withNumber(file, 8, kEntries), 16, kIdTable);
  const auto size = static_cast<std::uint32_t>(file.size());
  // Gives every entry the length of the whole file, 80,028 bytes, at offset 0. Each string lies
  // within the file, so a bounds check alone would pass, yet copying 10,000 of them would take
  // about 800 MB.
  for (std::size_t at = kIdTable; at < size; at += 8) file = withNumber(std::move(file), at, size);
  EXPECT_EQ(ParseMO(file).error().Message(), "the strings overlap");
}

TEST(Catalog, MakesTheBestOfLesserFaults) {
  EXPECT_EQ(ParseMO(withNumber(polish(), 4, 0x10002)).value().Gettext("state"), "stan");

  // Spoils the length of the third id, "state". The entries before it stay usable.
  const auto cut = ParseMO(withNumber(polish(), kIdTable + 16, 0xffffffff)).value();
  EXPECT_EQ(cut.Gettext("saved %q"), "zapisano %q");
  EXPECT_EQ(cut.Gettext("state"), "state");

  const auto without_rule = ParseMO(withText(polish(), "plural=", "plaral=")).value();
  // Without a rule, 1 takes the first form and other counts the second, so 5 gives "stany" where
  // the Polish rule gives "stanów".
  EXPECT_EQ(without_rule.NGettext("state", "states", 1), "stan");
  EXPECT_EQ(without_rule.NGettext("state", "states", 5), "stany");

  const auto missing_form = ParseMO(withText(polish(), ": 2", ": 3")).value();
  // The patched rule asks for form 3 at a count of 5. There is none, so the untranslated plural is
  // returned.
  EXPECT_EQ(missing_form.NGettext("state", "states", 5), "states");
}

TEST(Translations, LoadsALocaleOnceUnlessItIsPreloaded) {
  std::string language = "pl";
  // The finder ignores the locale it is asked for and reads the captured variable, so a changed
  // language shows whether "xx" was loaded again.
  Translations translations("", "", [&](auto&...) { return catalogPath(language); });
  EXPECT_EQ(translations.Locale("xx")->Gettext("state"), "stan");
  language = "ru";
  EXPECT_EQ(translations.Locale("xx")->Gettext("state"), "stan");
  translations.Preload({"xx"});
  EXPECT_EQ(translations.Locale("xx")->Gettext("state"), "состояние");
}

class Domain : public testing::Test {
 protected:
  // mkdtemp replaces the X's within root_ itself, so the paths built from it later are unique to
  // the test.
  void SetUp() override { ASSERT_NE(mkdtemp(root_.data()), nullptr); }

  void TearDown() override {
    fs::remove_all(root_);
    InitI18nDomain("none");
  }

  fs::path install(std::string_view language, const char* where) {
    const fs::path folder = fs::path(root_) / where / "LC_MESSAGES";
    fs::create_directories(folder);
    fs::copy_file(catalogPath(language), folder / "vesk.mo");
    return folder / "vesk.mo";
  }

  // Initializes the domain anew after setting the variables, so catalogs installed since the last
  // call are found.
  std::string_view stateIn(const char* lc_messages, const char* lang) {
    setenv("LC_MESSAGES", lc_messages, 1);
    setenv("LANG", lang, 1);
    InitI18nDomain("vesk", {.localeDir = root_ + "/locale"});
    return Translate("state");
  }

  std::string root_ = testing::TempDir() + "vesk-XXXXXX";
};

TEST_F(Domain, PrefersTheWholeLocaleAndThenALanguagePack) {
  // Polish and Russian alternate as better candidates arrive, so the text shows which file won.
  // pt_BR beats pt, and within a locale the language pack wins.
  EXPECT_EQ(stateIn("", "pt_BR"), "state");
  install("pl", "locale/pt");
  EXPECT_EQ(stateIn("", "pt_BR"), "stan");
  install("ru", "locale-langpack/pt");
  EXPECT_EQ(stateIn("", "pt_BR"), "состояние");
  install("pl", "locale/pt_BR");
  EXPECT_EQ(stateIn("", "pt_BR"), "stan");
  const fs::path best = install("ru", "locale-langpack/pt_BR");
  EXPECT_EQ(stateIn("", "pt_BR"), "состояние");
  // A damaged best candidate is not replaced by the next one: the text stays untranslated.
  fs::resize_file(best, 40);
  EXPECT_EQ(stateIn("", "pt_BR"), "state");
}

TEST_F(Domain, TakesTheLocaleFromTheEnvironment) {
  install("pl", "locale/pl");
  install("ru", "locale/ru_RU");
  // Russian is installed, yet the next result is untranslated, so LC_ALL is not consulted. Below,
  // LC_MESSAGES wins over LANG, and what follows "." or "@" is dropped.
  setenv("LC_ALL", "ru_RU", 1);
  EXPECT_EQ(stateIn("", ""), "state");
  EXPECT_EQ(stateIn("ru_RU.UTF-8", "pl"), "состояние");
  EXPECT_EQ(stateIn("", "pl@euro.x"), "stan");
  EXPECT_EQ(TranslatePlural("state", "states", 5), "stanów");
  EXPECT_EQ(Translatef("saved %q", "a"), R"(zapisano "a")");
  EXPECT_EQ(Translatef(Untranslated("saved %q"), "a"), R"(saved "a")");
}

}  // namespace
}  // namespace vesk::i18n::tolkat
