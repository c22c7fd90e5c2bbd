/*
 * Sends URLs, documents, front requests and beeps to the desktop through Qt. When recording is on,
 * each request is only noted in a process-wide DesktopRecord for tests and never reaches the
 * desktop. A test-hook reset turns recording on and clears the record.
 */
#include "framework/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "framework/TestHooks.h"

namespace fw {
namespace {
bool gRecording = false;
}  // namespace

DesktopRecord& RecordedDesktop() {
  // This function-local static is created on first use and is shared by all calls.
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
  // The local path becomes a file URL, so the desktop opens it as a document with its default
  // handler.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(document.FsPath().string())));
}

void BringProcessToFront() {
  if (gRecording) {
    ++RecordedDesktop().frontRequests;
    return;
  }
  // Only windows that are shown are raised and activated; hidden ones stay hidden.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    window->raise();
    window->activateWindow();
  }
}

void Beep() {
  if (gRecording) {
    ++RecordedDesktop().beeps;
    return;
  }
  QApplication::beep();
}

}  // namespace fw
