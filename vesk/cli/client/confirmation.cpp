#include "vesk/cli/client/confirmation.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cwctype>
#include <memory>

#include "vesk/base/text.h"
#include "vesk/base/utf8.h"
#include "vesk/cli/cmdhandler/output.h"

namespace vesk::cli::client {
namespace {

/// Byte by byte, so that what follows the line is left for the next command of a script.
Result<std::string> readLine() {
  std::string line;
  for (char byte = 0; byte != '\n'; line += byte) {
    const ssize_t count = TEMP_FAILURE_RETRY(read(STDIN_FILENO, &byte, 1));
    if (count < 0) return SystemError("read", "/dev/stdin", errno);
    if (count == 0) return Fail("couldn't read the answer: end of input");
  }
  return line;
}

/// Lower case in every script, since "yes" is translated.
std::u32string folded(std::string_view text) {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> unicode(
      newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr), freelocale);
  const std::string valid = ToValidUtf8(text);
  std::u32string letters;
  for (std::string_view rest = valid; const auto letter = FirstCodePoint(rest);) {
    letters += unicode ? towlower_l(letter->value, unicode.get()) : std::towlower(letter->value);
    rest.remove_prefix(letter->size);
  }
  return letters;
}

}  // namespace

Result<bool> Confirm(std::string_view explanation) {
  VESK_TRY(Print(Translatef("%s\nWould you like to proceed [y/N]? ", explanation)));
  const std::u32string answer = folded(TrimSpace(VESK_TRY(readLine())));
  // TRANSLATORS: the answers that confirm a removal, after "Would you like to proceed [y/N]?".
  for (const std::string_view yes : {i18n::Translate("y"), i18n::Translate("yes")}) {
    if (!answer.empty() && answer == folded(yes)) return true;
  }
  return false;
}

}  // namespace vesk::cli::client
