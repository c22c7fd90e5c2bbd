// watch-fifo FIFO: watches a FIFO that no one may wait on, as tests/support/FifoWatchdog.h does,
// until it is sent SIGTERM or its parent ends; then ends with 1 when a reader was found waiting on
// the FIFO (and was let go), else 0. A black-box run that would hang on the FIFO fails instead.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>

#include "tests/support/FifoWatchdog.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: watch-fifo FIFO\n");
    return 2;
  }
  // Blocked before the watchdog's thread starts, which inherits the mask: only sigwait takes it.
  sigset_t end;
  sigemptyset(&end);
  sigaddset(&end, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &end, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  bool waited = false;
  {
    const testsupport::FifoWatchdog watchdog(argv[1]);
    int signal = 0;
    sigwait(&end, &signal);
    waited = watchdog.LetAReaderGo();
  }
  if (waited) std::fprintf(stderr, "watch-fifo: a reader waited on %s\n", argv[1]);
  return waited ? 1 : 0;
}
