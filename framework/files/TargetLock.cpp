#include "framework/files/TargetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <utility>

#include "framework/base/HostRoot.h"
#include "framework/files/UserFolders.h"

namespace fw {
namespace {

// A target name may hold any byte but "/" and be as long as a file name may: its digest makes a
// name of fixed length and safe characters, whatever it holds.
std::string LockFileName(const struct stat& folder, const std::string& name) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(name.data(), static_cast<qsizetype>(name.size())), QCryptographicHash::Sha256)
          .toHex();
  return std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) + "-" + digest.toStdString();
}

}  // namespace

TargetLock::TargetLock(UniqueFd file) : file_(std::move(file)) {}

std::optional<TargetLock> TargetLock::Take(const std::string& folderPath, const std::string& name) {
  struct stat folder {};
  if (::stat(HostRoot::ToHost(folderPath).c_str(), &folder) != 0) return std::nullopt;
  const UniqueFd locks(OpenPrivateStateFolder("locks"));
  if (!locks.Valid()) return std::nullopt;
  // Opening never waits, nor follows a link: a FIFO or a link under the name only has to be refused.
  UniqueFd file(::openat(locks.Get(), LockFileName(folder, name).c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return TargetLock(std::move(file));
}

}  // namespace fw
