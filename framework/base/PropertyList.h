#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The XML form of a property list, as a bundle's "Contents/Info.plist" holds it.
namespace PropertyList {

// The longest property list that is read: a bundle's is a few KiB.
inline constexpr size_t kMaxBytes = size_t{1} << 20;

// The text of `key` in the top-level dictionary, when its value is a string; none for
// another kind of value, a missing key, a key only found in a nested dictionary, or text
// that is not a well-formed property list.
std::optional<std::string> TopLevelString(std::string_view xml, std::string_view key);

// A property list whose top-level dictionary maps each key to its string.
std::string WithStrings(const std::map<std::string, std::string>& strings);

}  // namespace PropertyList

}  // namespace fw
