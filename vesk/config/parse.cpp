#include <yaml-cpp/yaml.h>

#include "vesk/config/config.h"
#include "vesk/i18n/messages.h"

namespace vesk::config {
namespace {

// With aliases, a short file could name one huge rule thousands of times.
constexpr std::size_t kMaxRules = 1000;

/// A key that is left out and a key without a value both leave their field zero.
bool isAbsent(const YAML::Node& node) { return !node.IsDefined() || node.IsNull(); }

int lineOf(const YAML::Node& node) { return node.Mark().line + 1; }

Result<> decode(const YAML::Node& node, std::string_view key, std::int64_t& number) {
  const bool quoted = node.Tag() == "!";
  if (!quoted && YAML::convert<std::int64_t>::decode(node, number)) return {};
  return Fail("line %d: %s must be a whole number", lineOf(node), key);
}

Result<> decode(const YAML::Node& node, std::string_view key, std::string& text) {
  if (YAML::convert<std::string>::decode(node, text)) return {};
  return Fail("line %d: %s must be a text", lineOf(node), key);
}

Result<> decode(const YAML::Node& node, std::string_view key, std::vector<GCRule>& rules);
Result<> decode(const YAML::Node& node, std::string_view key, HistoryRules& history);
Result<> decode(const YAML::Node& node, std::string_view key, GeneralSettings& general);

template <class T>
Result<> decodeField(const YAML::Node& map, const char* key, T& field) {
  if (!map.IsMap()) return Fail("line %d: expected keys such as %s", lineOf(map), key);
  // yaml-cpp does not merge. The keys that were meant would be zero, and zero means "keep nothing".
  if (map["<<"]) return Fail("line %d: merging with << is not supported", lineOf(map));
  const YAML::Node node = map[key];
  return isAbsent(node) ? Result<>() : decode(node, key, field);
}

Result<> decode(const YAML::Node& node, std::string_view key, std::vector<GCRule>& rules) {
  if (!node.IsSequence() || node.size() > kMaxRules) {
    return Fail("line %d: %s must be a list of at most %d rules", lineOf(node), key, kMaxRules);
  }
  for (const YAML::Node& entry : node) {
    GCRule& rule = rules.emplace_back();
    VESK_TRY(decodeField(entry, "name", rule.Name));
    VESK_TRY(decodeField(entry, "buckets", rule.Buckets));
    VESK_TRY(decodeField(entry, "bucketlength", rule.BucketLength));
    VESK_TRY(decodeField(entry, "samplesperbucket", rule.SamplesPerBucket));
  }
  return {};
}

Result<> decode(const YAML::Node& node, std::string_view /*key*/, HistoryRules& history) {
  VESK_TRY(decodeField(node, "gcstartafter", history.GCStartAfter));
  VESK_TRY(decodeField(node, "keeplast", history.KeepLast));
  return decodeField(node, "gcrules", history.GCRules);
}

Result<> decode(const YAML::Node& node, std::string_view /*key*/, GeneralSettings& general) {
  VESK_TRY(decodeField(node, "timeout", general.Timeout));
  return decodeField(node, "minfreepoolspace", general.MinFreePoolSpace);
}

Result<VeskConfig> decodeDocument(const std::string& yaml) try {
  VeskConfig config;
  const YAML::Node root = YAML::Load(yaml);
  if (isAbsent(root)) return config;
  VESK_TRY(decodeField(root, "history", config.History));
  VESK_TRY(decodeField(root, "general", config.General));
  return config;
} catch (const YAML::Exception& exception) {
  return Fail("line %d: %s", exception.mark.line + 1, exception.msg);
}

Result<> checkAtLeast(std::int64_t least, std::string_view key, std::int64_t value) {
  if (value >= least) return {};
  return Fail("%s is %d, but must be at least %d", key, value, least);
}

Result<> checkRule(const GCRule& rule) {
  VESK_TRY(checkAtLeast(0, "buckets", rule.Buckets));
  VESK_TRY(checkAtLeast(1, "bucketlength", rule.BucketLength));
  return checkAtLeast(0, "samplesperbucket", rule.SamplesPerBucket);
}

Result<> checkHistory(const HistoryRules& history) {
  VESK_TRY(checkAtLeast(0, "gcstartafter", history.GCStartAfter));
  VESK_TRY(checkAtLeast(0, "keeplast", history.KeepLast));
  for (const GCRule& rule : history.GCRules) {
    VESK_TRY(Wrap(checkRule(rule), "rule %q: %v", rule.Name));
  }
  return {};
}

}  // namespace

Result<VeskConfig> Parse(const std::string& yaml) {
  VeskConfig config = VESK_TRY(Wrap(decodeDocument(yaml), "failed to unmarshal yaml: %v"));
  VESK_TRY(Wrap(checkHistory(config.History), "invalid retention rules: %v"));
  return config;
}

}  // namespace vesk::config
