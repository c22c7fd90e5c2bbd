#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/Random.h"

// Process-wide values of the support library. Each starts at its zero value; LmAppInit and the
// application's Open handler give them their working values before any window opens.
namespace ViewConst {
extern std::string gLineBreak;
extern std::unique_ptr<fw::Random> gRandom;
extern bool gIgnoreTranslocationError;
extern std::string SentrelRuntimeFolderPath;
}  // namespace ViewConst

namespace GlobalsLm {
// The pending message: 0 none, 999 the custom text in gErrorString, else a message-table row.
extern int64_t gConflictType;
extern std::string gErrorString;

// Sets the line break to a single line feed and creates the shared random generator.
void LmAppInit();
}  // namespace GlobalsLm

// Makes the installer's own process the frontmost application; failures are ignored.
void MyProcessToTop();
