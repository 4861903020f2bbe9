#include "upgrader/daemon/pattern.h"

#include "upgrader/common/error.h"

namespace upgrader::daemon {

// Without NEWLINE_LF, the byte 0x85 in the middle of a UTF-8 letter would end a line.
Pattern::Pattern(const char* expression)
    : regex_(common::checked(g_regex_new, expression,
                             GRegexCompileFlags(G_REGEX_RAW | G_REGEX_NEWLINE_LF),
                             G_REGEX_MATCH_DEFAULT)) {}

std::optional<std::vector<std::string>> Pattern::match(const std::string& text) const {
  GMatchInfo* info = nullptr;
  const bool matched = g_regex_match_full(regex_.get(), text.c_str(), std::ssize(text), 0,
                                          G_REGEX_MATCH_DEFAULT, &info, nullptr) != 0;
  const common::Owned<GMatchInfo, g_match_info_free> owner(info);
  if (!matched) return std::nullopt;

  std::vector<std::string> groups(g_regex_get_capture_count(regex_.get()) + 1);
  for (int group = 0; group < g_match_info_get_match_count(info); ++group) {
    int start = -1;
    int end = -1;
    g_match_info_fetch_pos(info, group, &start, &end);
    if (start >= 0) groups[group] = text.substr(start, end - start);
  }
  return groups;
}

}  // namespace upgrader::daemon
