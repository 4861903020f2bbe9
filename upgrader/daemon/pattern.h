#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "upgrader/common/owned.h"

namespace upgrader::daemon {

/// A regular expression over bytes: files and the output of commands need not be UTF-8.
class Pattern {
 public:
  explicit Pattern(const char* expression);

  /// Every group of the first match, from group 0. One that took no part is empty.
  std::optional<std::vector<std::string>> match(const std::string& text) const;

 private:
  common::Owned<GRegex, g_regex_unref> regex_;
};

}  // namespace upgrader::daemon
