// exchanger FOLDER NAME TARGET: plays another user who may rename items in FOLDER. Makes a link to
// TARGET in FOLDER, once it is ready, and exchanges it with whatever bears NAME there, over and over,
// as fast as it can, until it is told to end (SIGTERM or SIGINT); then prints how many exchanges took
// place. While nothing bears NAME it sleeps until an item is made in or moved into FOLDER: a loaded
// machine wakes it as the item comes, where a loop that spins may not get the processor before the
// item is gone.
// exchanger --once FOLDER NAME OTHER: exchanges the items NAME and OTHER of FOLDER once; fails
// when they cannot be exchanged.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kLink[] = ".exchanger-link";

// Whether a signal to end has come, read from the non-blocking signalfd `ending`.
bool Ended(int ending) {
  signalfd_siginfo info{};
  return ::read(ending, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

// Reads away the events of the non-blocking inotify descriptor `watch` that came so far.
void Drain(int watch) {
  alignas(inotify_event) char events[4096];
  while (::read(watch, events, sizeof events) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--once") == 0) {
    const int folder = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && ::renameat2(folder, argv[3], folder, argv[4], RENAME_EXCHANGE) == 0) return 0;
    std::perror("exchanger");
    return 1;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: exchanger FOLDER NAME TARGET | exchanger --once FOLDER NAME OTHER\n");
    return 2;
  }
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGTERM);
  sigaddset(&endings, SIGINT);
  const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const int ending =
      ::sigprocmask(SIG_BLOCK, &endings, nullptr) == 0 ? ::signalfd(-1, &endings, SFD_NONBLOCK | SFD_CLOEXEC) : -1;
  // The link comes last: once it stands, the exchanger is ready.
  if (folder < 0 || watch < 0 || ending < 0 || ::inotify_add_watch(watch, argv[1], IN_CREATE | IN_MOVED_TO) < 0 ||
      ::symlinkat(argv[3], folder, kLink) != 0) {
    std::perror("exchanger");
    return 2;
  }
  unsigned long long exchanges = 0;
  for (bool ended = false; !ended;) {
    // An item that comes after this leaves an event, so the wait below cannot miss it.
    Drain(watch);
    while (!ended && ::renameat2(folder, argv[2], folder, kLink, RENAME_EXCHANGE) == 0) {
      ++exchanges;
      ended = Ended(ending);
    }
    pollfd waits[] = {{watch, POLLIN, 0}, {ending, POLLIN, 0}};
    ended = ended || (::poll(waits, 2, -1) < 0 && errno != EINTR) || Ended(ending);
  }
  std::printf("%llu\n", exchanges);
  return 0;
}
