#pragma once
#include <string>

namespace ViewConst {

// The folder that holds the running installer's application bundle, ending in "/"
// ("/Volumes/Disk/" for "/Volumes/Disk/Setup.app/Contents/MacOS/Setup"). Empty when the
// executable is unknown or lies in no bundle.
std::string GetApplicationPath();

}  // namespace ViewConst
