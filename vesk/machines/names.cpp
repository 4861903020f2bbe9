/*
 * Cuts dataset names into parts and compares them as plain text, without asking ZFS whether they
 * exist.
 */
#include "vesk/machines/names.h"

#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"
#include "vesk/zfs/names.h"

namespace vesk::machines {

std::string_view baseName(std::string_view path) {
  if (path.empty()) return ".";
  const auto last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return "/";
  path = path.substr(0, last + 1);
  return path.substr(path.rfind('/') + 1);
}

std::string_view snapshotPart(std::string_view name) {
  return zfs::splitSnapshotName(name).snapshot;
}

std::string_view datasetPart(std::string_view name) { return zfs::splitSnapshotName(name).dataset; }

std::string_view poolOf(std::string_view name) { return Before(datasetPart(name), '/'); }

bool isNamedByHand(std::string_view name) {
  // The "@" test keeps filesystems out, as their empty snapshot part lacks the prefix too.
  return name.contains('@') && !snapshotPart(name).starts_with(kAutomaticPrefix);
}

std::string_view userFromDatasetName(std::string_view name) {
  // The snapshot is cut off first because its name may hold a "_" too: mary_ann_ab12cd@autovesk_x
  // becomes mary_ann_ab12cd, whose last "_" ends "mary_ann".
  const auto base = baseName(datasetPart(name));
  return base.substr(0, base.rfind('_'));
}

Result<> checkUserName(std::string_view user) {
  if (user.contains('/') || user.contains('@') || user.contains('\0')) {
    return Fail("Needs a valid user name, got %q", user);
  }
  return {};
}

std::string_view getUserDatasetRoot(std::string_view name) {
  constexpr std::string_view kFolder = "/userdata/";
  // The position found in the lowered copy is used on the original, so lowering must keep every
  // byte in place. For rpool/USERDATA/mary it is 5, and 5 + 10 gives "rpool/USERDATA/".
  const auto at = ToLower(name).find(kFolder);
  return at == std::string::npos ? std::string_view() : name.substr(0, at + kFolder.size());
}

bool isUserDataset(std::string_view name) { return !getUserDatasetRoot(name).empty(); }

bool isChild(std::string_view parent, std::string_view name) {
  const auto above = datasetPart(parent);
  // The slash keeps os_ab from passing as a child of os_a, and a name from being its own child.
  return snapshotPart(name) == snapshotPart(parent) && name.starts_with(above) &&
         name.substr(above.size()).starts_with('/');
}

bool idMatches(std::string_view id, std::string_view query) {
  if (id == query || baseName(id) == query) return true;
  if (!id.ends_with(query)) return false;
  id.remove_suffix(query.size());
  // "ab12cd" finds os_ab12cd, but "2cd" doesn't, since the rest then ends in "1".
  return id.ends_with('@') || id.ends_with('_');
}

}  // namespace vesk::machines
