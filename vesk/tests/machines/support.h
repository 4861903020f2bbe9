#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "vesk/log/request.h"
#include "vesk/machines/model.h"

namespace vesk::machines {

using Names = std::vector<std::string>;

inline Names namesOf(const DatasetList& datasets) {
  Names names;
  for (const auto* dataset : datasets) names.push_back(dataset->Name);
  return names;
}

template <class T>
Names keysOf(const ByName<T>& map) {
  Names keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

/// The error's text, or "ok".
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "ok" : result.error().Message();
}

/// Takes a rule in the form of POSIX, which needs no zone files.
inline void setTimeZone(const char* rule) {
  setenv("TZ", rule, 1);
  tzset();
}

/// A request whose lines the test can read.
struct Requester {
  explicit Requester(std::string_view level)
      : ctx(log::ContextWithLogger({}, "test", level, [this](std::string_view text) -> Result<> {
          if (text != log::KeepAliveText) received += text;
          return {};
        })) {
    log::SetLevel(log::Level::kPanic);
  }

  std::string received;
  Context ctx;
};

/// Records made by hand, for a model without ZFS.
class Layout {
 public:
  zfs::Dataset& add(const std::string& name, const std::string& mountpoint,
                    const std::string& canmount = "on") {
    auto record = std::make_shared<zfs::Dataset>();
    record->Name = name;
    record->IsSnapshot = name.contains('@');
    record->Mountpoint = mountpoint;
    record->CanMount = canmount;
    records.push_back(record);
    return *record;
  }

  Model build(const std::string& cmdline = "", const Context& ctx = {}) const {
    return buildModel(ctx, records, cmdline);
  }

  std::vector<zfs::DatasetRef> records;
};

}  // namespace vesk::machines
