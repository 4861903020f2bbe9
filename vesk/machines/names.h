#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "vesk/base/result.h"

/// How dataset names are read. A result that is a view points into the argument.
namespace vesk::machines {

/// Begins the name of every state that was saved without one.
inline constexpr std::string_view kAutomaticPrefix = "autovesk_";

/// The length of the random part of the names that we make.
inline constexpr int kIDLength = 6;

/// The last element of a path, trailing slashes aside: "." for no text, "/" for slashes alone.
std::string_view baseName(std::string_view path);

/// What follows the last "@"; empty for a filesystem.
std::string_view snapshotPart(std::string_view name);

/// What precedes the last "@"; the whole name for a filesystem.
std::string_view datasetPart(std::string_view name);

/// "rpool" for rpool/ROOT/os_a@s, and for rpool itself.
std::string_view poolOf(std::string_view name);

/// Whether this is a snapshot that a person named.
bool isNamedByHand(std::string_view name);

/// "mary_ann" for rpool/USERDATA/mary_ann_ab12cd and its snapshots.
std::string_view userFromDatasetName(std::string_view name);

/// Refuses a user name that would not stay one element of a dataset's name.
Result<> checkUserName(std::string_view user);

/// "rpool/USERDATA/" for anything below it, in whatever case it is written; else empty.
std::string_view getUserDatasetRoot(std::string_view name);

/// Whether the name has such a root.
bool isUserDataset(std::string_view name);

/// Whether `name` lies at any depth below `parent`. A filesystem's children are filesystems, and a
/// snapshot's are the snapshots of the same name.
bool isChild(std::string_view parent, std::string_view name);

/// Visits each name of which `name` is a child, nearest first: a/b@s and a@s for a/b/c@s. This is
/// how a parent is found in an index, without asking isChild of every entry.
template <class Visitor>
void forEachParent(std::string_view name, Visitor visit) {
  std::string parent(name);
  for (auto end = datasetPart(name).size(); end > 0;) {
    const auto slash = parent.rfind('/', end - 1);
    if (slash == std::string::npos) return;
    parent.erase(slash, end - slash);
    end = slash;
    visit(std::as_const(parent));
  }
}

/// Whether `query` is the ID, its last element, or what follows one of its "@" or "_".
bool idMatches(std::string_view id, std::string_view query);

}  // namespace vesk::machines
