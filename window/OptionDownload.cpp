#include "choices/PickInstall.h"
#include "framework/Application.h"
#include "framework/MsgBox.h"
#include "http/HttpRequests.h"
#include "window/MorvexWindow.h"

// The archive is expanded into the folder itself, never beside it under another name, so no
// item is renamed afterwards, even when the folder is a temporary one: an item found at the
// archive's name without its extension belongs to the installation and stays where it is.
bool MorvexWindow::DownloadURL(const std::string& url, const std::string& archiveName, const std::string& targetPath,
                               bool /*intoTemporaryFolder*/) {
  const std::string body = GlobalsLm::HttpGet(url, 60);
  if (fw::QuitRequested()) return false;  // the wait ended with a quit: nothing is stored
  if (body.size() < PickInstall::kLeastDownloadBytes) {
    fw::MsgBox("Setup file download failed.");
    return false;
  }
  switch (PickInstall::StoreAndExpand(body, archiveName, targetPath)) {
    case PickInstall::DownloadOutcome::Expanded: return true;
    case PickInstall::DownloadOutcome::NotExpanded: return false;
    case PickInstall::DownloadOutcome::NotStored:
      fw::MsgBox("Install of download failed.  Check account permissions.");
      return false;
  }
  return false;
}
