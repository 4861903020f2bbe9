/*
 * Parses arbitrary bytes as a catalogue and uses the texts it returns as formats, with arguments
 * of several types.
 */
#include "vesk/base/format.h"
#include "vesk/i18n/tolkat/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
  const auto catalog = vesk::i18n::tolkat::ParseMO({data, size});
  if (!catalog) return 0;

  // Whatever a catalogue holds ends up as a format.
  vesk::Sprintf(catalog->Gettext(""), "text", -1, 0.5, vesk::Error("cause"));
  vesk::Sprintf(catalog->Gettext("saved %q"), "text");
  // The counts include both ends of the range, 0 and ~0U.
  for (const std::uint32_t count : {0U, 1U, 2U, 11U, ~0U}) {
    vesk::Sprintf(catalog->NGettext("state", "states", count), count);
  }
  return 0;
}
