#include "framework/ExclusiveCreate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/HostRoot.h"

namespace fw {
namespace {

bool SingleItemName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Joined(const std::string& folderPath, const std::string& name) {
  return !folderPath.empty() && folderPath.back() == '/' ? folderPath + name : folderPath + "/" + name;
}

std::string Failure(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " \"" + path + "\": " + std::strerror(error);
}

// Neither call follows a symbolic link in the last component: a link in the way is EEXIST.
int CreateAt(int folder, const std::string& name, NewItemKind kind) {
  if (kind == NewItemKind::Folder) return ::mkdirat(folder, name.c_str(), 0755);
  if (kind == NewItemKind::PrivateFolder) return ::mkdirat(folder, name.c_str(), 0700);
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  ::close(fd);
  return 0;
}

}  // namespace

NameForAttempt NumberedName(std::string stem, std::string suffix) {
  return [stem = std::move(stem), suffix = std::move(suffix)](int attempt) {
    return attempt == 0 ? stem + suffix : stem + "-" + std::to_string(attempt) + suffix;
  };
}

ExclusiveCreateResult ExclusiveCreate(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name,
                                      int attempts) {
  // Every attempt lands in the same folder, even if its path is changed meanwhile.
  const int folder = ::open(HostRoot::ToHost(folderPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {std::nullopt, Failure("open the folder", folderPath, errno)};
  ExclusiveCreateResult result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::string itemName = name(attempt);
    if (!SingleItemName(itemName)) {
      result.error = "\"" + itemName + "\" is not the name of an item in \"" + folderPath + "\"";
      break;
    }
    const std::string path = Joined(folderPath, itemName);
    if (CreateAt(folder, itemName, kind) == 0) {
      result.path = path;
      break;
    }
    if (errno != EEXIST) {
      result.error = Failure("create", path, errno);
      break;
    }
  }
  if (!result.path && result.error.empty())
    result.error = "no free name in \"" + folderPath + "\" after " + std::to_string(attempts) + " attempts";
  ::close(folder);
  return result;
}

}  // namespace fw
