/*
 * Grabs the window's dialog widget into a pixmap and saves it as a PNG under the folder the build
 * names in VORNEL_TEST_ARTIFACTS, creating that folder on first use.
 */
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPixmap>
#include <filesystem>

namespace testsupport {

void KeepScreenshot(const fw::Window& window, const std::string& name) {
  const std::filesystem::path folder = VORNEL_TEST_ARTIFACTS;
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  EXPECT_TRUE(window.Widget()->grab().save(QString::fromStdString(file.string()), "PNG")) << "cannot save " << file;
}

}  // namespace testsupport
