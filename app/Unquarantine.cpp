// vornel-unquarantine PATH: removes the quarantine attribute from PATH and everything below
// it, never following a symbolic link. Run as root through sudo by the translocation dialog;
// it takes no options, so a path that starts with "-" is still a path.
#include <cstdio>
#include <string>

#include "framework/files/ExtendedAttributes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  const std::string name = fw::HostAttributeName("com.apple.quarantine");
  if (!fw::RemoveAttributeInTree(argv[1], name)) {
    std::fprintf(stderr, "%s: cannot remove the quarantine below %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
