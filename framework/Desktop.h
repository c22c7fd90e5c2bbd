#pragma once
#include <string>
#include <vector>

namespace fw {

// Opens the address in the user's default web browser; the outcome is not reported.
void ShowURL(const std::string& url);
// Makes this process the frontmost application, all of its windows included.
void BringProcessToFront();

// Tests record instead of opening a browser or raising windows.
struct DesktopRecord {
  std::vector<std::string> openedURLs;
  int frontRequests = 0;
};
void RecordDesktopForTests(bool record);
DesktopRecord& RecordedDesktop();

}  // namespace fw
