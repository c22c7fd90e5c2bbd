#pragma once
#include <filesystem>
#include <string>

namespace fw {

// The installer speaks in macOS path texts ("/Applications/X", "/Users/Shared").
// On this machine those texts live below a host root: "/" by default, or the folder
// named by VORNEL_HOST_ROOT, or the one a test sets.
class HostRoot {
 public:
  static void Set(const std::filesystem::path& root);
  static const std::filesystem::path& Get();
  // Reads VORNEL_HOST_ROOT; called once when the platform starts.
  static void LoadFromEnvironment();

  // Where an absolute system path text lies on this machine. "." and ".." are resolved in the
  // text, and ".." never climbs above "/": no text names a place outside the root.
  static std::filesystem::path ToHost(const std::string& systemPath);
  // The system path text of a place on this machine; a place outside the root keeps
  // its own path.
  static std::string FromHost(const std::filesystem::path& hostPath);
};

}  // namespace fw
