#include "tests/support/NoFreeDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

NoFreeDescriptors::NoFreeDescriptors(int spare) {
  if (::getrlimit(RLIMIT_NOFILE, &before_) != 0) throw std::runtime_error("cannot read the limit of open files");
  // The system hands out the lowest free number, which is refused once it reaches the limit: the
  // limit is the free number that follows the spare ones.
  std::vector<int> free;
  for (int taken = 0; taken <= spare; ++taken) {
    const int number = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (number >= 0) free.push_back(number);
  }
  for (const int number : free) ::close(number);
  if (free.size() != static_cast<size_t>(spare) + 1) throw std::runtime_error("no descriptors to look at");
  rlimit none = before_;
  none.rlim_cur = static_cast<rlim_t>(free.back());
  if (::setrlimit(RLIMIT_NOFILE, &none) != 0) throw std::runtime_error("cannot lower the limit of open files");
}

NoFreeDescriptors::~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }

}  // namespace testsupport
