/*
 * Shared support for the ZFS tests: it turns cached records into text and compares the cache under
 * test with one scanned afresh from the same simulator. Comparing text makes a failure show which
 * property, source or dependant differs. A test must call scan() before it uses the cache helpers,
 * as zfs_ is empty until then.
 */
#include "vesk/tests/zfs/zfs_test.h"

#include <algorithm>

#include "vesk/base/format.h"
#include "vesk/base/text.h"
#include "vesk/log/level.h"
#include "vesk/log/request.h"

namespace vesk::zfs {
namespace {

std::string describeAll(Zfs& zfs) {
  Names lines;
  for (const auto& dataset : zfs.Datasets()) {
    // Looking a record up by name must give the very record that the list holds.
    EXPECT_EQ(zfs.Find(dataset->Name), dataset);
    lines.push_back(Sprintf("%s: %s; needed by %v", dataset->Name, describe(*dataset),
                            namesOf(zfs.NewNoTransaction({}).Dependencies(*dataset))));
  }
  // Two caches may list the same datasets in a different order.
  std::ranges::sort(lines);
  return Join(lines, "\n");
}

}  // namespace

Names namesOf(const std::vector<DatasetRef>& datasets) {
  Names names;
  for (const auto& dataset : datasets) names.push_back(dataset->Name);
  return names;
}

std::string describe(const DatasetProp& dataset) {
  Names words;
  const auto add = [&]<class T>(const char* key, const T& value, Source source = Source::kNone) {
    // A value with a source is written even when empty, as "tags=(local)", since being set to
    // nothing differs from being unset. Without a source, a value equal to its type's default is
    // left out.
    if (source != Source::kNone) {
      words.push_back(Sprintf("%s=%v(%s)", key, value, sourceName(source)));
    } else if (value != T{}) {
      words.push_back(Sprintf("%s=%v", key, value));
    }
  };
  add("mountpoint", dataset.Mountpoint, dataset.sources.Mountpoint);
  add("canmount", dataset.CanMount, dataset.sources.CanMount);
  add("mounted", dataset.Mounted);
  add("bootfs", dataset.BootFS, dataset.sources.BootFS);
  add("used", dataset.LastUsed, dataset.sources.LastUsed);
  add("kernel", dataset.LastBootedKernel, dataset.sources.LastBootedKernel);
  add("tags", dataset.BootfsDatasets, dataset.sources.BootfsDatasets);
  add("origin", dataset.Origin);
  add("save", dataset.Save);
  return Join(words, " ");
}

ZfsTest::ZfsTest() {
  log::SetLevel(log::Level::kError);
  // Debug lines of this context go to log_, whatever the level set above.
  ctx_ = log::ContextWithLogger({}, "test", "debug", [this](std::string_view line) -> Result<> {
    log_ += line;
    return {};
  });
  sim_.set_clock(1000);
}

Zfs& ZfsTest::scan() { return zfs_.emplace(Zfs::New(ctx_).value()); }

std::string ZfsTest::cached(const std::string& name) const {
  const auto dataset = zfs_->Find(name);
  return dataset ? describe(*dataset) : "not cached";
}

void ZfsTest::expectCacheEqualsFreshScan() {
  // The empty context keeps this scan's messages out of log_.
  auto fresh = Zfs::New({}).value();
  EXPECT_EQ(describeAll(*zfs_), describeAll(fresh));
}

}  // namespace vesk::zfs
