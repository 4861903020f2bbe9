/*
 * Parses one line of a source list into its parts, compares it with others and edits it. The
 * constructor fills the parts only when the whole line matches; otherwise they stay empty, is_repo
 * is false and both kinds of edit refuse the line. An edit changes a part first and then rebuilds
 * the text from all of them, so the two stay in step.
 */
#include "upgrader/daemon/apt/source_line.h"

#include <algorithm>
#include <tuple>

#include "upgrader/daemon/pattern.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::apt {
namespace {

/// The location as the list of accepted repositories spells it.
std::string bare_location(const std::string& uri) {
  // g_utf8_strdown needs valid UTF-8, while a line may hold any bytes.
  const auto valid = common::take_string(g_utf8_make_valid(uri.data(), std::ssize(uri)));
  std::string location(trim(common::take_string(g_utf8_strdown(valid.c_str(), -1))));
  if (location.ends_with('/')) location.pop_back();
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (location.starts_with(scheme)) return location.substr(scheme.size());
  }
  return location;
}

std::vector<std::string> accepted_locations() {
  constexpr const char* kText =
#include "accepted_repositories.txt.inc"
      ;
  auto lines = split_lines(kText);
  std::erase_if(lines, [](const auto& line) { return line.empty() || line.starts_with('#'); });
  return lines;
}

}  // namespace

SourceLine::SourceLine(std::string line) : line_(std::move(line)) {
  // "# deb [arch=amd64] URI stable main contrib # note" gives a disabled "deb" with the options
  // "arch=amd64", the components "main contrib" and the comment "note". At least one component is
  // required, and a comment needs a space before its '#'.
  static const Pattern kPattern(
      R"(^(# )?(deb|deb-src)(?: \[(.*)\])? ([^ ]+) ([^ ]+) ([^#\n]+)(?: +# *(.*))?$)");
  const auto match = kPattern.match(line_);
  if (!match) return;
  const auto& groups = *match;
  enabled_ = groups[1].empty();
  type_ = groups[2];
  options_ = groups[3];
  uri_ = groups[4];
  dist_ = groups[5];
  comps_ = groups[6];
  comment_ = groups[7];
}

bool SourceLine::has_same_source(const SourceLine& other) const {
  const auto source = [](const SourceLine& line) {
    auto components = line.components();
    std::ranges::sort(components);
    return std::tuple(line.type_, line.uri_, line.dist_, components);
  };
  // Without the is_repo checks, two lines that are no repositories would compare equal, as all
  // their parts are empty.
  return is_repo() && other.is_repo() && source(*this) == source(other);
}

std::vector<std::string> SourceLine::components() const { return split(trim(comps_), ' '); }

bool SourceLine::is_whitelisted() const {
  static const auto kAccepted = accepted_locations();
  // The whole location must match, not just its start, so the entries of the list must be in the
  // form that bare_location returns.
  return std::ranges::find(kAccepted, bare_location(uri_)) != kAccepted.end();
}

bool SourceLine::change_distribution(const std::string& from, const std::string& to) {
  if (from.empty() || !dist_.contains(from)) return false;
  // The search goes on behind the inserted text. From "old" to "older", "old-updates" becomes
  // "older-updates"; a search from the start would find "old" again without end.
  for (auto at = dist_.find(from); at != std::string::npos; at = dist_.find(from, at + to.size())) {
    dist_.replace(at, from.size(), to);
  }
  line_ = to_string();
  return true;
}

bool SourceLine::set_enabled(bool enabled) {
  if (!is_repo() || enabled_ == enabled) return false;
  enabled_ = enabled;
  line_ = to_string();
  return true;
}

std::string SourceLine::to_string() const {
  std::string text = (enabled_ ? "" : "# ") + type_ + " ";
  if (!options_.empty()) text += "[" + options_ + "] ";
  text += uri_ + " " + dist_ + " " + comps_;
  if (!comment_.empty()) text += " # " + comment_;
  return text;
}

}  // namespace upgrader::daemon::apt
