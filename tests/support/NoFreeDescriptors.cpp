#include "tests/support/NoFreeDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

NoFreeDescriptors::NoFreeDescriptors() {
  if (::getrlimit(RLIMIT_NOFILE, &before_) != 0) throw std::runtime_error("cannot read the limit of open files");
  // The system hands out the lowest free number, which is refused once it reaches the limit.
  const int lowestFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (lowestFree < 0) throw std::runtime_error("no descriptor to look at");
  ::close(lowestFree);
  rlimit none = before_;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  if (::setrlimit(RLIMIT_NOFILE, &none) != 0) throw std::runtime_error("cannot lower the limit of open files");
}

NoFreeDescriptors::~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }

}  // namespace testsupport
