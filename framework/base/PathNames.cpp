/*
 * Splits path texts into names, checks single names and joins a folder with a child name.
 */
#include "framework/base/PathNames.h"

#include <algorithm>

namespace fw {

std::vector<std::string_view> PathNames(std::string_view path) {
  std::vector<std::string_view> names;
  for (size_t start = 0; start < path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    // An empty stretch between two slashes is skipped, so "a//b/" gives only "a" and "b".
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool IsSingleItemName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string ChildPathText(const std::string& folder, const std::string& name) {
  // No "/" is added after a folder that already ends in one, so "/" and "x" give "/x".
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace fw
