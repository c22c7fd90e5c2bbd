/*
 * Finds the folder holding the running installer's bundle from its executable's path, and refuses
 * a translocated location unless that error is ignored.
 */
#include "library/ApplicationPath.h"

#include "framework/ui/Application.h"
#include "library/BundlePaths.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"
#include "library/TranslocationDialog.h"

namespace ViewConst {

std::string GetApplicationPath() {
  const fw::Application* app = fw::TheApplication();
  // Without an application the executable stays unset, and the folder comes out empty.
  const auto executable = app != nullptr ? app->ExecutableFile() : std::nullopt;
  const std::string folder = ExtractFilePath(BundlePaths::BundleOf(MyAbsolutePath(executable)));
  if (Pos("AppTranslocation", folder) > 0 && !gIgnoreTranslocationError) {
    RunTranslocationDialog();
    return std::string();
  }
  return folder;
}

}  // namespace ViewConst
