// reaper COMMAND [ARGUMENT...]: runs the command and adopts every process it leaves behind, so
// that the exit status of a program it started detached can be told. Prints one line
// "exit STATUS" (or "signal NUMBER") per process that ends, in the order they end, and returns
// once none is left: 0 when every one ended with 0, else 1.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: reaper COMMAND [ARGUMENT...]\n");
    return 2;
  }
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("reaper: PR_SET_CHILD_SUBREAPER");
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  bool allZero = true;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) break;  // nothing left to wait for
    if (WIFEXITED(status)) {
      std::printf("exit %d\n", WEXITSTATUS(status));
      allZero = allZero && WEXITSTATUS(status) == 0;
    } else {
      std::printf("signal %d\n", WTERMSIG(status));
      allZero = false;
    }
    std::fflush(stdout);
  }
  return allZero ? 0 : 1;
}
