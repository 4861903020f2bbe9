/*
 * Works out the properties of a dataset from its own values and those of its ancestors, and checks
 * names and values before they are used. The walk up the parents is in effective, and get puts its
 * result into the form that is shown to the user. Names are split at the last or first "/" or "@",
 * so a snapshot's parent is the dataset it was taken of.
 */
#include "testing/zfs-sim/dataset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace zfs_sim {
namespace {

constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestValue = 8191;

bool is_user_property(std::string_view property) { return property.contains(':'); }

// Without a holder, tank/a is mounted at /tank/a. If tank holds /mnt, then tank/a/b loses the
// prefix "tank" and gets /mnt/a/b; if tank holds "/", it gets /a/b without a doubled slash. The
// values "none" and "legacy" are inherited unchanged.
std::string mountpoint_of(const Dataset& dataset, const Dataset* holder) {
  if (!holder) return "/" + dataset.name;
  const auto& base = holder->own.at("mountpoint").text;
  const auto below = dataset.name.substr(holder->name.size());
  if (!base.starts_with('/') || below.empty()) return base;
  return base == "/" ? below : base + below;
}

// The clones are kept in order of their addresses, so the names are sorted here to give the same
// text in every run.
std::string clone_names(const Dataset& snapshot) {
  std::set<std::string> names;
  for (const auto* clone : snapshot.clones) names.insert(clone->name);
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// User properties take any value on any dataset. Beyond those, volumes and snapshots take nothing,
// and filesystems take canmount and mountpoint.
bool valid_value(const std::string& property, const std::string& value, Dataset::Type type) {
  if (is_user_property(property)) return true;
  if (type != Dataset::Type::kFilesystem) return false;
  if (property == "canmount") return value == "on" || value == "off" || value == "noauto";
  return property == "mountpoint" &&
         (value.starts_with('/') || value == "none" || value == "legacy");
}

}  // namespace

// Covers the part after the last separator, or the whole name of a pool. So tank/a@now and
// tank/b@now have equal hashes, but are listed under different parents.
std::uint64_t Dataset::hash() const {
  // Never 0, which is the cursor that starts a listing.
  return std::hash<std::string>{}(name.substr(name.find_last_of("/@") + 1)) | 1;
}

// The result points into the datasets' own maps, so it must not outlive a change to them.
std::map<std::string_view, Dataset::Effective> Dataset::effective() const {
  std::map<std::string_view, Effective> values;
  for (const auto* holder = this; holder; holder = holder->parent) {
    for (const auto& [property, value] : holder->own) {
      // A dataset's own values all count. From its ancestors it takes user properties and, if it
      // is a filesystem, the mountpoint; canmount is not inherited.
      if (holder == this || is_user_property(property) ||
          (property == "mountpoint" && type == Type::kFilesystem)) {
        // The walk starts at the dataset and try_emplace keeps the first entry, so the nearest
        // holder wins.
        values.try_emplace(property, &value, holder);
      }
    }
  }
  return values;
}

Property Dataset::get(const std::string& property) const {
  if (property == "creation") return {std::to_string(creation)};
  if (property == "origin") return {origin ? origin->name : "-"};
  if (property == "clones") return {is_snapshot() ? clone_names(*this) : "-"};

  const auto values = effective();
  const auto found = values.find(property);
  if (found == values.end()) {
    // Volumes and snapshots have no defaults, and neither have user properties, so these give an
    // empty result.
    if (type != Type::kFilesystem || is_user_property(property)) return {};
    return {property == "canmount" ? "on" : mountpoint_of(*this, nullptr), "default"};
  }
  const auto [value, holder] = found->second;
  // A received value shows as "received" on its holder, but as "inherited from" that holder
  // further down.
  return {property == "mountpoint" ? mountpoint_of(*this, holder) : value->text,
          holder != this    ? "inherited from " + holder->name
          : value->received ? "received"
                            : "local"};
}

std::string pool_of(std::string_view name) {
  return std::string(name.substr(0, name.find_first_of("/@")));
}

std::string parent_of(std::string_view name) {
  const auto last = name.find_last_of("/@");
  // A pool has no separator, and substr would take npos as the whole name, hence the 0.
  return std::string(name.substr(0, last == std::string_view::npos ? 0 : last));
}

void check_name(const std::string& name, Dataset::Type type) {
  if (name.size() > kLongestName) throw Refusal(ENAMETOOLONG, name);
  const auto last = name.find_last_of("/@");
  // Without a separator, npos + 1 wraps round to 0 and the whole name is taken.
  const auto own = std::string_view(name).substr(last + 1);
  const bool after_at = last != std::string::npos && name[last] == '@';
  // The parameter is unsigned because isalnum is undefined for negative values.
  const auto allowed = [](unsigned char c) {
    return std::isalnum(c) || std::string_view("-_.: ").contains(static_cast<char>(c));
  };
  // The last separator must be "@" for a snapshot and must not be for anything else. The names "."
  // and ".." are refused for filesystems and volumes, but a snapshot may have them.
  if (own.empty() || !std::ranges::all_of(own, allowed) ||
      after_at != (type == Dataset::Type::kSnapshot) ||
      (!after_at && (own == "." || own == ".."))) {
    throw Refusal(EINVAL, name);
  }
}

void check_properties(const Properties& properties, Dataset::Type type) {
  for (const auto& [property, value] : properties) {
    // The length is checked apart from the value, since user properties are bound by it too.
    if (value.size() > kLongestValue) throw Refusal(E2BIG, property);
    if (!valid_value(property, value, type)) throw Refusal(EINVAL, property + "=" + value);
  }
}

}  // namespace zfs_sim
