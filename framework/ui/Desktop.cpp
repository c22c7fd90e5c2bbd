#include "framework/ui/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "framework/base/TestHooks.h"
#include "framework/ui/Window.h"

namespace fw {
namespace {
bool gRecording = false;
}  // namespace

DesktopRecord& RecordedDesktop() {
  static DesktopRecord record;
  return record;
}

void RecordDesktopForTests(bool record) {
  gRecording = record;
  RecordedDesktop() = DesktopRecord{};
}

namespace {
const testhooks::OnReset kReset([] { RecordDesktopForTests(true); });
}  // namespace

void ShowURL(const std::string& url) {
  if (gRecording) {
    RecordedDesktop().openedURLs.push_back(url);
    return;
  }
  // One argument to the desktop's URL handler; never through a shell.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

void OpenWithDefaultHandler(const FolderItem& document) {
  if (gRecording) {
    RecordedDesktop().openedDocuments.push_back(document.NativePath());
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(document.FsPath().string())));
}

void BringProcessToFront() {
  if (gRecording) ++RecordedDesktop().frontRequests;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) detail::BringWindowToFront(window);
  // A request made while a window opens would be lost on the hidden window; it waits for the show.
  detail::BringOpeningWindowsToFrontWhenShown();
}

void Beep() {
  if (gRecording) {
    ++RecordedDesktop().beeps;
    return;
  }
  QApplication::beep();
}

namespace detail {

void BringWindowToFront(QWidget* window) {
  if (gRecording) {
    RecordedDesktop().broughtToFront.push_back(window->windowTitle().toStdString());
    return;
  }
  window->raise();
  window->activateWindow();
}

}  // namespace detail

}  // namespace fw
