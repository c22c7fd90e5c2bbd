#pragma once
#include <string>

namespace ViewConst {

// The folder that holds the running installer's application bundle, ending in "/"
// ("/Volumes/Disk/" for "/Volumes/Disk/Setup.app/Contents/MacOS/Setup"). Empty when the
// executable is unknown or lies in no bundle. A folder below "AppTranslocation" (letter case
// ignored) while gIgnoreTranslocationError is False runs the translocation dialog instead,
// which quits the application; the answer is then empty.
std::string GetApplicationPath();

}  // namespace ViewConst
