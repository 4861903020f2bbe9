/*
 * Formats one log message in two ways: coloured with terminal escapes and padded, or as key=value
 * pairs whose message is quoted only when a character calls for it.
 */
#include "vesk/log/line.h"

#include <algorithm>

#include "vesk/base/format.h"
#include "vesk/base/text.h"

namespace vesk::log {
namespace {

int colourOf(Level level) {
  if (level <= Level::kError) return 31;
  if (level == Level::kWarning) return 33;
  return level == Level::kInfo ? 36 : 37;
}

bool needsNoQuotes(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@-./^_+").contains(c);
}

}  // namespace

std::string ColouredLine(Level level, std::string_view message) {
  // The format ends the line itself; a line feed kept here would push the padding onto a line of
  // its own.
  if (message.ends_with('\n')) message.remove_suffix(1);
  return Sprintf("\x1b[%dm%s\x1b[0m %-44s \n", colourOf(level), ToUpper(LevelName(level)), message);
}

std::string PlainLine(Level level, std::string_view message) {
  // One space is enough to bring quotes: `ready` stays bare, `disk full` does not. An empty
  // message counts as bare.
  const bool bare = std::ranges::all_of(message, needsNoQuotes);
  return Sprintf(bare ? "level=%s msg=%s\n" : "level=%s msg=%q\n", LevelName(level), message);
}

}  // namespace vesk::log
