#include "library/ApplicationPath.h"

#include "framework/Application.h"
#include "library/BundlePaths.h"
#include "library/PathTexts.h"

namespace ViewConst {

std::string GetApplicationPath() {
  const fw::Application* app = fw::TheApplication();
  const auto executable = app != nullptr ? app->ExecutableFile() : std::nullopt;
  return ExtractFilePath(BundlePaths::BundleOf(MyAbsolutePath(executable)));
}

}  // namespace ViewConst
