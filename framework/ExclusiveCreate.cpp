/*
 * Makes a file or folder, or moves an item, under the first free name in a folder, using a
 * function that gives a name for each attempt number. Every attempt works through a single
 * descriptor of that folder. Exclusive creation flags and RENAME_NOREPLACE turn a name that is
 * already taken into EEXIST, which moves on to the next name. Any other failure, or a name that is
 * not a single component, stops at once with a message.
 */
#include "framework/ExclusiveCreate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/HostRoot.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

// Rejects a name that is empty, ".", "..", or contains a slash or NUL.
bool SingleItemName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Joined(const std::string& folderPath, const std::string& name) {
  // For example, "/tmp/" and "/tmp" both joined with "a" give "/tmp/a".
  return !folderPath.empty() && folderPath.back() == '/' ? folderPath + name : folderPath + "/" + name;
}

std::string Failure(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " \"" + path + "\": " + std::strerror(error);
}

// Neither call follows a symbolic link in the last component: a link in the way is EEXIST.
int CreateAt(int folder, const std::string& name, NewItemKind kind) {
  // The umask can narrow these modes further; PrivateFolder leaves out group and others.
  if (kind == NewItemKind::Folder) return ::mkdirat(folder, name.c_str(), 0755);
  if (kind == NewItemKind::PrivateFolder) return ::mkdirat(folder, name.c_str(), 0700);
  // The file is only made and never written here, so its descriptor is closed at once.
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  ::close(fd);
  return 0;
}

// Tries the names one by one in the folder, opened once, so that every attempt lands in the same
// folder even if its path is changed meanwhile. `place` returns 0, or -1 with errno set; a
// taken name (EEXIST) passes to the next. `shown` names the folder in messages.
ExclusiveMoveResult UnderFreeName(const fs::path& folderPlace, const std::string& shown, const NameForAttempt& name,
                                  int attempts, const std::string& what,
                                  const std::function<int(int folder, const std::string& itemName)>& place) {
  const int folder = ::open(folderPlace.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {std::nullopt, Failure("open the folder", shown, errno)};
  ExclusiveMoveResult result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::string itemName = name(attempt);
    if (!SingleItemName(itemName)) {
      result.error = "\"" + itemName + "\" is not the name of an item in \"" + shown + "\"";
      break;
    }
    if (place(folder, itemName) == 0) {
      result.name = itemName;
      break;
    }
    if (errno != EEXIST) {
      result.error = Failure(what, Joined(shown, itemName), errno);
      break;
    }
  }
  // If every attempt hit a name that was already taken, neither a name nor an error was set, so
  // the error is written here.
  if (!result.name && result.error.empty())
    result.error = "no free name in \"" + shown + "\" after " + std::to_string(attempts) + " attempts";
  ::close(folder);
  return result;
}

}  // namespace

NameForAttempt CopyNumberedName(std::string name, bool folder) {
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  const size_t cut = folder || dot == std::string::npos || dot == 0 ? name.size() : dot;
  return [stem = name.substr(0, cut), extension = name.substr(cut)](int attempt) {
    return attempt == 0 ? stem + extension : stem + " " + std::to_string(attempt + 1) + extension;
  };
}

NameForAttempt NumberedName(std::string stem, std::string suffix) {
  return [stem = std::move(stem), suffix = std::move(suffix)](int attempt) {
    // For example, stem "x" with suffix ".zip" gives "x.zip", then "x-1.zip", then "x-2.zip".
    return attempt == 0 ? stem + suffix : stem + "-" + std::to_string(attempt) + suffix;
  };
}

ExclusiveCreateResult ExclusiveCreate(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name,
                                      int attempts) {
  const auto made =
      UnderFreeName(HostRoot::ToHost(folderPath), folderPath, name, attempts, "create",
                    [kind](int folder, const std::string& itemName) { return CreateAt(folder, itemName, kind); });
  if (!made.name) return {std::nullopt, made.error};
  return {Joined(folderPath, *made.name), ""};
}

ExclusiveMoveResult ExclusiveMove(const fs::path& item, const fs::path& folder, const NameForAttempt& name,
                                  int attempts) {
  // A relative item path resolves from the current directory, and the folder path is used as it
  // is, without a host mapping.
  return UnderFreeName(folder, folder.string(), name, attempts, "move \"" + item.string() + "\" to",
                       [&item](int into, const std::string& itemName) {
                         return ::renameat2(AT_FDCWD, item.c_str(), into, itemName.c_str(), RENAME_NOREPLACE);
                       });
}

}  // namespace fw
