#pragma once
#include <sys/resource.h>

namespace testsupport {

// For as long as it lives, this process can open no new descriptor: its soft limit of open files
// is lowered to the lowest free descriptor number, so the system refuses every new one (EMFILE)
// while those already open stay usable. The limit comes back when it goes.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors();
  ~NoFreeDescriptors();
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit before_{};
};

}  // namespace testsupport
