#include "framework/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "framework/HostRoot.h"

namespace fw {
namespace {

std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) return pw->pw_name;
  return "user";
}

std::string PasswordDatabaseHome() {
  const passwd* pw = ::getpwuid(::getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') return pw->pw_dir;
  return std::string();
}

}  // namespace

std::string UserHomeText() {
  if (HostRoot::Get() != "/") return "/Users/" + LoginName();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  return PasswordDatabaseHome();
}

void MakePrivateFolders(const std::filesystem::path& path) {
  std::filesystem::path built;
  for (const auto& part : path) {
    built /= part;
    ::mkdir(built.c_str(), 0700);
  }
}

}  // namespace fw
