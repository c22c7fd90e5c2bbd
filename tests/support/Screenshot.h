#pragma once
#include <string>

#include "framework/ui/Window.h"

namespace testsupport {

// Saves what the window shows as test-artifacts/<name>.png in the build tree, for a person to
// look at; a failure to save fails the test.
void KeepScreenshot(const fw::Window& window, const std::string& name);

}  // namespace testsupport
