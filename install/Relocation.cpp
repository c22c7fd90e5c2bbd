#include <string>

#include "framework/CanonicalPath.h"
#include "framework/SpecialFolder.h"
#include "library/ApplicationPath.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"
#include "window/MorvexWindow.h"

bool MorvexWindow::RunningRelocatedInstaller() {
  // Both sides with symbolic links resolved, so that a link to the temporary folder (or a
  // temporary folder reached through one) is still recognised.
  const std::string temporary = fw::CanonicalPathText(ViewConst::MyAbsolutePath(fw::SpecialFolder::Temporary()));
  const std::string application = fw::CanonicalPathText(ViewConst::GetApplicationPath());
  return ViewConst::Pos(temporary, application) > 0;
}

bool MorvexWindow::RelocateInstaller(const std::string&) { return false; }

void MorvexWindow::CombineSplitSetup(const std::string&, const std::string&) {}

void MorvexWindow::EjectCD() {}

bool MorvexWindow::SourceFolderIsCD(const std::string&) { return false; }
