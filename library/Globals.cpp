/*
 * Defines the support library's process-wide values and gives two of them their working values.
 */
#include "library/Globals.h"

#include "framework/ui/Desktop.h"

namespace ViewConst {
std::string gLineBreak;
std::unique_ptr<fw::Random> gRandom;
bool gIgnoreTranslocationError = false;
std::string SentrelRuntimeFolderPath;
}  // namespace ViewConst

namespace GlobalsLm {
int64_t gConflictType = 0;
std::string gErrorString;

void LmAppInit() {
  ViewConst::gLineBreak = "\n";
  // The random generator stays null until LmAppInit runs.
  ViewConst::gRandom = std::make_unique<fw::Random>();
}
}  // namespace GlobalsLm

void MyProcessToTop() { fw::BringProcessToFront(); }
