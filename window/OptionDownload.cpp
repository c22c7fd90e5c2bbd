#include "choices/PickInstall.h"
#include "framework/ui/Application.h"
#include "framework/ui/MsgBox.h"
#include "http/HttpRequests.h"
#include "window/MorvexWindow.h"

// The archive is kept in the private temporary folder, under a new name, and expanded into the
// destination's folder itself, so nothing beside it is replaced, deleted or renamed, even when it
// is a temporary one: an item bearing the archive's name belongs to the user.
bool MorvexWindow::DownloadURL(const std::string& url, const std::string& archiveName,
                               PickInstall::Destination& destination) {
  const std::string body = GlobalsLm::HttpGet(url, 60);
  if (fw::QuitRequested()) return false;  // the wait ended with a quit: nothing is stored
  if (body.size() < PickInstall::kLeastDownloadBytes) {
    fw::MsgBox("Setup file download failed.");
    return false;
  }
  switch (PickInstall::StoreAndExpand(body, archiveName, destination)) {
    case PickInstall::DownloadOutcome::Expanded: return true;
    case PickInstall::DownloadOutcome::NotExpanded: return false;
    case PickInstall::DownloadOutcome::NotStored:
      fw::MsgBox("Install of download failed.  Check account permissions.");
      return false;
  }
  return false;
}
