// A program name from the setup data, with or without special path prefixes. After a
// match, the clipboard text is the application folder's path followed by a tail of the
// name; without one, the name stays as it was. Resolving is never asked of a place whose
// prefix did not match.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "install/PathPrefixes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string name(reinterpret_cast<const char*>(bytes), size);
  const std::string applicationFolder = "/Volumes/Setup/";
  std::string path = name;
  const auto clipboard = PathPrefixes::Resolve(path, [&](PathPrefixes::Place place) -> std::string {
    switch (place) {
      case PathPrefixes::Place::UserHome: return "/Users/someone";
      case PathPrefixes::Place::TargetFolder: return "Product";
      case PathPrefixes::Place::ApplicationFolder: return applicationFolder;
    }
    return {};
  });
  if (!clipboard) {
    Require(path == name);
    return 0;
  }
  Require(clipboard->starts_with(applicationFolder));
  Require(name.ends_with(clipboard->substr(applicationFolder.size())));
  Require(path.size() < name.size() + 64);
  return 0;
}
