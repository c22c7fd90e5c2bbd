#pragma once
#include <string>

namespace fw {

// The path text with "." and ".." taken out and every symbolic link resolved, as far as
// the path exists; the part that does not exist is kept as written. A trailing "/" stays.
// An empty or relative text comes back unchanged.
std::string CanonicalPathText(const std::string& systemPath);

}  // namespace fw
