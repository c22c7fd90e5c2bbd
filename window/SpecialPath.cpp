/*
 * Lets PathPrefixes resolve a path, supplying the user home, the target folder or the application
 * path for each place it asks about, and puts any resolved text on the clipboard.
 */
#include <string>

#include "framework/files/SpecialFolder.h"
#include "framework/ui/Clipboard.h"
#include "install/PathPrefixes.h"
#include "library/ApplicationPath.h"
#include "window/MorvexWindow.h"

bool MorvexWindow::SpecialPath(std::string& path) {
  fw::Clipboard clipboard;
  const auto clipboardText = PathPrefixes::Resolve(path, [this](PathPrefixes::Place place) -> std::string {
    switch (place) {
      case PathPrefixes::Place::UserHome: return fw::SpecialFolder::UserHome().NativePath();
      case PathPrefixes::Place::TargetFolder: return fTargetFolder;
      case PathPrefixes::Place::ApplicationFolder: return ViewConst::GetApplicationPath();
    }
    // A place outside the three cases gets empty text.
    return {};
  });
  if (clipboardText) clipboard.SetText(*clipboardText);
  return clipboardText.has_value();
}
