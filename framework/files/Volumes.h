#pragma once
#include <string>

namespace fw {

// The name of the volume the system started from.
std::string BootVolumeName();

}  // namespace fw
