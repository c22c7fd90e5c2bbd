/*
 * Finds the user's home as a path text, makes and opens folders that only this user can reach,
 * reads small files that pass the same test, and writes buffers whole. Privacy means owned by the
 * effective user with no group or other permission bits. OpenPrivateStateFolder creates its chain
 * with MakePrivateFolders before checking it with OpenPrivateFolder, so a level that already
 * existed with wider bits still fails the check.
 */
#include "framework/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "framework/BoundedRead.h"
#include "framework/HostRoot.h"

namespace fw {
namespace {

std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) return pw->pw_name;
  // With no password entry the name falls back to "user".
  return "user";
}

std::string PasswordDatabaseHome() {
  const passwd* pw = ::getpwuid(::getuid());
  // Only an absolute folder is taken; otherwise the text is empty.
  if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') return pw->pw_dir;
  return std::string();
}

bool UsersAlone(int fd) {
  struct stat info {};
  // Any group or other bit fails: 0755 is refused, 0700 passes.
  return ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string UserHomeText() {
  // Under another root, HOME is ignored and only the login name counts.
  if (HostRoot::Get() != "/") return "/Users/" + LoginName();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  return PasswordDatabaseHome();
}

void MakePrivateFolders(const std::filesystem::path& path) {
  std::filesystem::path built;
  // Iterating yields the root first, then each component; mkdir errors, such as an existing level,
  // are ignored.
  for (const auto& part : path) {
    built /= part;
    ::mkdir(built.c_str(), 0700);
  }
}

int OpenPrivateFolder(const std::filesystem::path& path) {
  // A trailing "/" would have a link in the last place followed.
  std::string name = path.string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const int fd = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A failed open returns its negative result unchanged.
  if (fd < 0 || UsersAlone(fd)) return fd;
  ::close(fd);
  return -1;
}

bool IsPrivateFolder(const std::filesystem::path& path) {
  const int fd = OpenPrivateFolder(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int OpenPrivateStateFolder(const std::string& name) {
  const std::filesystem::path folder = HostRoot::ToHost(UserHomeText() + "/.cache/vornel/" + name);
  MakePrivateFolders(folder);
  return OpenPrivateFolder(folder);
}

std::optional<std::string> ReadPrivateFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  // The text stays none unless the opened file passes UsersAlone.
  if (UsersAlone(fd)) text = ReadWithin(fd, kMaxPrivateFileBytes);
  ::close(fd);
  return text;
}

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin; short writes go on from
    // where they stopped.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace fw
