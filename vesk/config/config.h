#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"

namespace vesk::config {

inline constexpr std::string_view ProgramVersion = "0.4.8morvex0.1";

inline constexpr const char* kDefaultPath = "/etc/vesk.conf";

/// A stretch of the past, cut into buckets that each keep some states.
struct GCRule {
  std::string Name;
  std::int64_t Buckets = 0;
  std::int64_t BucketLength = 0;  ///< In days.
  std::int64_t SamplesPerBucket = 0;

  bool operator==(const GCRule&) const = default;
};

/// As Load returns them, no number is negative and no bucket is shorter than a day.
struct HistoryRules {
  std::int64_t GCStartAfter = 0;  ///< Days before today in which every state is kept.
  std::int64_t KeepLast = 0;      ///< This many recent states are always kept.
  std::vector<GCRule> GCRules;    ///< Most recent first.

  bool operator==(const HistoryRules&) const = default;
};

struct GeneralSettings {
  std::int64_t Timeout = 0;           ///< In seconds.
  std::int64_t MinFreePoolSpace = 0;  ///< Percent of a pool that must be free for a snapshot.

  bool operator==(const GeneralSettings&) const = default;
};

struct VeskConfig {
  HistoryRules History;
  GeneralSettings General;
  std::string Path;
};

/// Reads the file anew. If kDefaultPath cannot be opened, the built-in copy stands in for it; a
/// file replaces that copy wholly, so keys that it lacks are zero.
Result<VeskConfig> Load(const Context& ctx, const std::string& path);

/// Decodes and checks the text of a configuration file.
Result<VeskConfig> Parse(const std::string& yaml);

/// Sets the process's log level and ErrorFormat from the number of -v flags.
void SetVerboseMode(int count);

/// VESKD_SOCKET, or /run/veskd.sock when that is unset or empty.
std::string SocketPath();

}  // namespace vesk::config
