#pragma once
#include <string>
#include <vector>

#include "framework/FolderItem.h"

namespace fw {

// Opens the address in the user's default web browser; the outcome is not reported.
void ShowURL(const std::string& url);
// Makes this process the frontmost application, all of its windows included.
void BringProcessToFront();
// Hands a document to the desktop's default handler for its kind; the outcome is not reported.
void OpenWithDefaultHandler(const FolderItem& document);

// Tests record instead of opening a browser or raising windows.
struct DesktopRecord {
  std::vector<std::string> openedURLs;
  std::vector<std::string> openedDocuments;  // path texts in the installer's view
  int frontRequests = 0;
};
void RecordDesktopForTests(bool record);
DesktopRecord& RecordedDesktop();

}  // namespace fw
