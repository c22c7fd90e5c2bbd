// exchanger FOLDER NAME TARGET: plays another user who may rename items in FOLDER. Makes a link to
// TARGET in FOLDER and exchanges it with whatever bears NAME there, over and over, as fast as it
// can, until it is told to end (SIGTERM or SIGINT); then prints how many exchanges took place.
// exchanger --once FOLDER NAME OTHER: exchanges the items NAME and OTHER of FOLDER once; fails
// when they cannot be exchanged.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t stop = 0;
constexpr char kLink[] = ".exchanger-link";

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
  const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::symlinkat(argv[3], folder, kLink) != 0) {
    std::perror("exchanger");
    return 2;
  }
  std::signal(SIGTERM, [](int) { stop = 1; });
  std::signal(SIGINT, [](int) { stop = 1; });
  unsigned long long exchanges = 0;
  while (stop == 0) {
    if (::renameat2(folder, argv[2], folder, kLink, RENAME_EXCHANGE) == 0) ++exchanges;
  }
  std::printf("%llu\n", exchanges);
  return 0;
}
