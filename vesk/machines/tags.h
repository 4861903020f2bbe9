#pragma once

#include <string>
#include <string_view>
#include <vector>

/// A user dataset's bootfs-datasets property lists the system states that it belongs to, joined by
/// commas. A tag is always compared whole: pool/ROOT/os is no part of rpool/ROOT/os.
namespace vesk::machines {

bool hasTag(std::string_view tags, std::string_view id);

/// The list without `id`. Every other piece keeps its place, empty ones too.
std::string withoutTag(std::string_view tags, std::string_view id);

/// The IDs of the states that a dataset with these tags is linked to, in name order: each tag, and
/// whatever the list begins with before a "/", since a tag may name a child of the state's root.
std::vector<std::string_view> namesInBootfsDatasets(std::string_view tags);

}  // namespace vesk::machines
