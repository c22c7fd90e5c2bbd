/*
 * Forks a child that runs the work; its hold writes one byte into a pipe, then pauses until
 * killed. The constructor blocks on that byte, and Kill, which the destructor also runs, ends and
 * reaps the child.
 */
#include "tests/support/HeldChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

HeldChild::HeldChild(const std::function<void(const Hold& hold)>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    ::alarm(300);  // never outlives a test that lost it
    const int told = pipeFds[1];
    work([told] {
      const char held = 'h';
      (void)!::write(told, &held, 1);
      for (;;) ::pause();
    });
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char held = 0;
  ssize_t got = 0;
  // This read returns 0 once the child ends without holding, because the parent closed its own
  // write end first.
  do got = ::read(pipeFds[0], &held, 1);
  while (got < 0 && errno == EINTR);
  held_ = got == 1;
  ::close(pipeFds[0]);
}

HeldChild::~HeldChild() { Kill(); }

void HeldChild::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace testsupport
