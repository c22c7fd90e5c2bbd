/*
 * Runs `work` in a forked child that, when running as root, first drops to the user nobody and the
 * group nogroup, and reports its boolean result through the exit status. Because `work` only
 * yields 0 or 1, exit code 2 is reserved for a failed drop.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {
namespace {
constexpr int kCouldNotDropPrivileges = 2;

bool DropPrivileges() {
  const passwd* user = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  // The supplementary groups are cleared and the group id set before the user id, because once the
  // user id is no longer root the group calls are refused.
  return user != nullptr && nogroup != nullptr && ::setgroups(0, nullptr) == 0 &&
         ::setresgid(nogroup->gr_gid, nogroup->gr_gid, nogroup->gr_gid) == 0 &&
         ::setresuid(user->pw_uid, user->pw_uid, user->pw_uid) == 0;
}
}  // namespace

bool AsUnprivilegedUser(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // _exit ends the forked copy without running the parent's exit handlers.
    if (::geteuid() == 0 && !DropPrivileges()) ::_exit(kCouldNotDropPrivileges);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCouldNotDropPrivileges)
    throw std::runtime_error("the unprivileged run failed");
  return WEXITSTATUS(status) == 0;
}

void ShareWithUnprivilegedGroup(const std::filesystem::path& folder) {
  const group* nogroup = ::getgrnam("nogroup");
  if (nogroup == nullptr || ::chown(folder.c_str(), static_cast<uid_t>(-1), nogroup->gr_gid) != 0 ||
      ::chmod(folder.c_str(), 0775) != 0)
    throw std::runtime_error("cannot share " + folder.string() + " with the group nogroup");
}

}  // namespace testsupport
