/*
 * Parses arbitrary bytes as a configuration and calls Fatal if an accepted rule has impossible
 * bucket numbers.
 */
#include "vesk/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
  const auto config = vesk::config::Parse({data, size});
  if (!config) return 0;
  for (const auto& rule : config->History.GCRules) {
    if (rule.BucketLength < 1 || rule.Buckets < 0) vesk::Fatal("a rule that cannot work");
  }
  return 0;
}
