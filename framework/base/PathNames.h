#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The names a path text passes through, in order, without the empty ones that a leading, trailing
// or doubled "/" leaves; "." and ".." are kept for the caller to judge. The names view `path`.
std::vector<std::string_view> PathNames(std::string_view path);

// Whether `name` names one item in a folder: not empty, neither "." nor "..", and holding neither a
// "/" nor a NUL (the system would end the name there, at another item).
bool IsSingleItemName(std::string_view name);

// The path text of the item `name` in the folder of the path text `folder`, one "/" between them.
std::string ChildPathText(const std::string& folder, const std::string& name);

}  // namespace fw
