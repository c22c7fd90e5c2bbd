#include "framework/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "framework/system/ClipboardStore.h"

namespace fw {
namespace {

// Headless runs (tests, the offscreen and minimal platforms) have no desktop clipboard.
bool DesktopSession() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

}  // namespace

std::string Clipboard::Text() const { return ClipboardStore::ForCurrentUser().Read(); }

bool Clipboard::SetText(const std::string& text) {
  const bool written = ClipboardStore::ForCurrentUser().Write(text);
  if (DesktopSession()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  return written;
}

}  // namespace fw
