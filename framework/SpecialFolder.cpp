#include "framework/SpecialFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/HostRoot.h"

namespace fw::SpecialFolder {
namespace {

std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) return pw->pw_name;
  return "user";
}

// Creates each missing level with mode 0700, so no other user can see into a folder we made.
void MakePrivateFolders(const std::filesystem::path& path) {
  std::filesystem::path built;
  for (const auto& part : path) {
    built /= part;
    ::mkdir(built.c_str(), 0700);
  }
}

}  // namespace

FolderItem Applications() { return FolderItem("/Applications"); }

FolderItem System() { return FolderItem("/System"); }

FolderItem UserHome() {
  // On the machine itself the real home folder; below a host root the macOS place for it.
  if (HostRoot::Get() == "/") {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return FolderItem(home);
  }
  return FolderItem("/Users/" + LoginName());
}

FolderItem Temporary() {
  FolderItem temp = UserHome().Child(".cache/vornel/T");
  MakePrivateFolders(temp.FsPath());
  return temp;
}

}  // namespace fw::SpecialFolder
