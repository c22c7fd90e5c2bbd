#include "framework/files/Volumes.h"

namespace fw {

// The emulated machine has one volume, mounted at the host root.
std::string BootVolumeName() { return "Macintosh HD"; }

}  // namespace fw
