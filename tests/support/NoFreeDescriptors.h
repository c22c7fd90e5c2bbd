#pragma once
#include <sys/resource.h>

namespace testsupport {

// For as long as it lives, this process can open no new descriptor beyond `spare` ones: its soft
// limit of open files is lowered so that only the `spare` lowest free numbers lie below it, and the
// system refuses every further one (EMFILE) while those already open stay usable. The limit comes
// back when it goes.
class NoFreeDescriptors {
 public:
  explicit NoFreeDescriptors(int spare = 0);
  ~NoFreeDescriptors();
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit before_{};
};

}  // namespace testsupport
