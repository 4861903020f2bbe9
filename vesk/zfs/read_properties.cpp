/*
 * Fills a record's properties from an open library handle. refreshProperties builds a Reader for
 * one read and assigns its result to the record only on success. A filesystem gets its values from
 * its live properties, a snapshot mostly from user properties whose text is "value:source". User
 * properties go through getUserPropertyFromSys, except in readSave, and its callers turn an error
 * into an unset value. Reading a filesystem can also write to ZFS, when legacy tags are copied.
 */
#include "vesk/zfs/read_properties.h"

#include <limits>

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/zfs/names.h"

namespace vesk::zfs {
namespace {

using libzfs::Prop;

constexpr char kLegacyBootfsDatasetsProp[] = "org.vesk:bootfs-datasets";

// The default, with kNone, stands for a property that is unset, and also for one that could not be
// read.
struct Value {
  std::string text;
  Source source = Source::kNone;
};

Source localOr(Source otherwise, std::string_view source) {
  return source == "local" ? Source::kLocal : otherwise;
}

/// The library puts the alternate root in front as it was given: "/mnt/" makes "/mnt//home".
std::string withoutAltroot(std::string mountpoint, std::string_view altroot) {
  // With the root "/mnt", "/mnt/home" gives "/home" and "/mnt" gives "/". "/mntx" stays whole,
  // since the rest "x" shows that the match ended inside a name.
  if (!altroot.starts_with('/') || altroot == "/") return mountpoint;
  if (!mountpoint.starts_with(altroot)) return mountpoint;
  const auto rest = mountpoint.substr(altroot.size());
  return rest.empty() ? "/" : rest.starts_with('/') ? rest : mountpoint;
}

/// For a text that is no 64-bit number: the nearest one if it is only too long, else 0.
std::int64_t nearestInteger(std::string_view text) {
  using Limits = std::numeric_limits<std::int64_t>;
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // Expects a text that parseLastUsed has refused: a plain "5" would give the maximum here. Twenty
  // nines give the maximum, the same with a minus sign the minimum, and "12a" gives 0.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return negative ? Limits::min() : Limits::max();
}

// Serves a single read, which moves the result out. It holds references to the context, the handle
// and the dataset's name, so these must outlive it.
class Reader {
 public:
  Reader(const Context& ctx, const Dataset& dataset, libzfs::DZFSInterface& handle)
      : ctx_(ctx), name_(dataset.Name), is_snapshot_(dataset.IsSnapshot), handle_(handle) {}

  // Only readMounting can end this with an error, so a snapshot's read succeeds whatever its
  // properties hold.
  Result<DatasetProp> read() && {
    if (is_snapshot_) {
      readRecordedMounting();
      readSave();
    } else {
      VESK_TRY(readMounting());
      read_.Origin = handle_.GetProperty(Prop::kOrigin).Value;
    }
    readBootFS();
    readLastUsed();
    readLastBootedKernel();
    if (!is_snapshot_) readBootfsDatasets();
    return std::move(read_);
  }

 private:
  Result<Value> getUserPropertyFromSys(const char* property) const {
    auto [text, source] =
        VESK_TRY(Wrap(handle_.GetUserProperty(property), "can't get %q property: ", property));
    // This pair means that the property is unset. On a filesystem, a dash that was set locally has
    // another source and is kept as a value.
    if (text == "-" && (source == "-" || source == "none")) return Value{};
    if (!is_snapshot_) {
      log::Debugf(ctx_, Untranslated("property %q on dataset %q: value: %q source: %q"), property,
                  name_, text, source);
      return Value{std::move(text), localOr(Source::kInherited, source)};
    }

    // What a snapshot inherits is its dataset's value of today, not that of when it was taken.
    if (source != "local") return Value{};
    log::Debugf(ctx_, Untranslated("property %q on snapshot %q: %q"), property, name_, text);
    // The last colon is the separator, since a value may contain colons itself: "/srv/a:b:local"
    // gives "/srv/a:b" and kLocal.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
      log::Warningf(ctx_, "%q isn't a 'value:source' format type for %q", property, name_);
      return Value{};
    }
    // Must come before the resize, which cuts the source off the text. Any source but "local"
    // counts as inherited.
    const auto recorded = localOr(Source::kInherited, std::string_view(text).substr(colon + 1));
    text.resize(colon);
    return Value{std::move(text), recorded};
  }

  Value valueOrWarn(Result<Value> value) const {
    if (value) return *std::move(value);
    log::Warningf(ctx_, Untranslated("%v"), value.error());
    return {};
  }

  Value recorded(const char* property) const {
    auto value = getUserPropertyFromSys(property);
    if (value) return *std::move(value);
    log::Debugf(ctx_, "%q isn't a vesk snapshot with a valid %q property: %v", name_, property,
                value.error());
    return {};
  }

  void readRecordedMounting() {
    auto mountpoint = recorded(kSnapshotMountpointProp);
    auto canmount = recorded(kSnapshotCanMountProp);
    if (!mountpoint.text.empty() || mountpoint.source == Source::kLocal) {
      read_.sources.Mountpoint = mountpoint.source;
    }
    // ZFS does not let canmount be inherited, so its source is local or unset: "on:inherited"
    // gives the text "on" and no source, in line with readMounting.
    if (canmount.source == Source::kLocal) read_.sources.CanMount = Source::kLocal;
    read_.Mountpoint = std::move(mountpoint.text);
    read_.CanMount = std::move(canmount.text);
  }

  Result<> readMounting() {
    const auto pool = VESK_TRY(Wrap(handle_.GetPool(), "can't get associated pool: "));
    auto mountpoint = handle_.GetProperty(Prop::kMountpoint);
    // The cache holds the path without the alternate root, because ZFS adds that root by itself
    // when the value is set again.
    read_.Mountpoint = withoutAltroot(std::move(mountpoint.Value), pool.altroot);
    // A default mountpoint also counts as inherited, since only "local" is told apart.
    read_.sources.Mountpoint = localOr(Source::kInherited, mountpoint.Source);

    auto canmount = handle_.GetProperty(Prop::kCanMount);
    read_.CanMount = std::move(canmount.Value);
    read_.sources.CanMount = localOr(Source::kNone, canmount.Source);
    if (canmount.Source != "local" && canmount.Source != "default") {
      log::Warningf(ctx_, "CanMount property for %q has an unexpected source: %q", name_,
                    canmount.Source);
    }
    read_.Mounted = handle_.GetProperty(Prop::kMounted).Value == "yes";
    return {};
  }

  /// Only the snapshot's own value counts: its dataset may have any.
  void readSave() {
    // Read directly, because this value has no ":source" part: getUserPropertyFromSys would drop a
    // text without a colon.
    const auto save = handle_.GetUserProperty(kSaveProp);
    if (save && save->Source == "local") read_.Save = save->Value;
  }

  void readBootFS() {
    const auto bootfs = valueOrWarn(
        Wrap(getUserPropertyFromSys(kBootfsProp), "can't read bootfs property, ignoring: "));
    read_.BootFS = bootfs.text == "yes";
    read_.sources.BootFS = bootfs.source;
  }

  void readLastUsed() {
    // A snapshot's stamp is its creation time, with no source. For a filesystem, an unset or
    // unreadable property gives the empty text, which parses as 0.
    const auto [text, source] =
        is_snapshot_ ? Value{handle_.GetProperty(Prop::kCreation).Value}
                     : valueOrWarn(Wrap(getUserPropertyFromSys(kLastUsedProp),
                                        "can't read source of LastUsed property, ignoring:"));
    if (const auto seconds = parseLastUsed(text)) {
      read_.LastUsed = *seconds;
      read_.sources.LastUsed = source;
    } else {
      log::Warningf(ctx_, Untranslated("%v"), seconds.error());
      read_.LastUsed = nearestInteger(text);
    }
  }

  void readLastBootedKernel() {
    auto kernel = valueOrWarn(Wrap(getUserPropertyFromSys(kLastBootedKernelProp),
                                   "can't read lastBootedKernel property, ignoring: "));
    read_.LastBootedKernel = std::move(kernel.text);
    read_.sources.LastBootedKernel = kernel.source;
  }

  void readBootfsDatasets() {
    auto tags = valueOrWarn(Wrap(getUserPropertyFromSys(kBootfsDatasetsProp),
                                 "can't read bootfsdataset property, ignoring: "));
    // Only where they are unset: untagging leaves an empty value, and a copy would undo that.
    if (tags.source == Source::kNone && name_.contains("/USERDATA/")) tags = migrateLegacyTags();
    read_.BootfsDatasets = std::move(tags.text);
    read_.sources.BootfsDatasets = tags.source;
  }

  // An inherited legacy value becomes local too, because the copy is written on this dataset. If
  // the write fails, the legacy value is still cached with its own source, and the next refresh
  // tries again.
  Value migrateLegacyTags() {
    auto legacy = getUserPropertyFromSys(kLegacyBootfsDatasetsProp).value_or(Value{});
    if (legacy.text.empty()) return legacy;
    if (const auto copied = handle_.SetUserProperty(kBootfsDatasetsProp, legacy.text)) {
      legacy.source = Source::kLocal;
    } else {
      log::Warningf(ctx_, Untranslated("%v"),
                    Wrap(copied.error(), "can't transition bootfsdataset property, ignoring: "));
    }
    return legacy;
  }

  const Context& ctx_;
  const std::string& name_;
  const bool is_snapshot_;
  libzfs::DZFSInterface& handle_;
  DatasetProp read_;
};

}  // namespace

Result<std::int64_t> parseLastUsed(std::string_view text) {
  if (text.empty()) return 0;
  return Wrap(ParseInteger<std::int64_t>(text), "%q property isn't an int: ", kLastUsedProp);
}

// Sets the name and kind before refreshProperties can run: the Reader chooses its path by
// IsSnapshot and looks for "/USERDATA/" in the name.
Record newRecord(const libzfs::DZFSInterface& handle) {
  auto record = std::make_shared<Dataset>();
  record->Name = handle.GetProperty(Prop::kName).Value;
  record->IsSnapshot = handle.IsSnapshot();
  record->creation_order = handle.CreationOrder();
  return record;
}

Result<> refreshProperties(const Context& ctx, Dataset& dataset, libzfs::DZFSInterface& handle) {
  // The cast limits the assignment to the properties, so the record keeps its name and its links
  // in the tree.
  static_cast<DatasetProp&>(dataset) = VESK_TRY(Reader(ctx, dataset, handle).read());
  return {};
}

// An unmounted dataset does not end the walk, as a child can be mounted without its parent.
// Snapshots are not visited.
std::vector<std::string> refreshMounted(libzfs::Interface& libzfs, Dataset& dataset) {
  std::vector<std::string> mounted;
  dataset.Mounted = libzfs.IsMounted(dataset.Name);
  if (dataset.Mounted) mounted.push_back(dataset.Name);
  for (const auto& child : dataset.filesystems) {
    const auto below = refreshMounted(libzfs, *child);
    mounted.insert(mounted.end(), below.begin(), below.end());
  }
  return mounted;
}

}  // namespace vesk::zfs
