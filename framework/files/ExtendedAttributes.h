#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Extended attributes of items on this machine, always of the item itself, never through a
// symbolic link. The macOS attribute "com.apple.quarantine" lives here as
// "user.com.apple.quarantine" (HostAttributeName).
namespace fw {

std::string HostAttributeName(const std::string& macName);

// The value; none when the item has no such attribute or cannot be read.
std::optional<std::string> ReadAttribute(const std::filesystem::path& item, const std::string& name);
bool WriteAttribute(const std::filesystem::path& item, const std::string& name, const std::string& value);
// True when the item no longer has the attribute (also when it never had it, or its file system
// keeps no extended attributes).
bool RemoveAttribute(const std::filesystem::path& item, const std::string& name);
// RemoveAttribute on the item and everything below it, links not followed. True when every
// item that can carry the attribute is without it afterwards.
bool RemoveAttributeInTree(const std::filesystem::path& root, const std::string& name);

}  // namespace fw
