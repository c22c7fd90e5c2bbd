/*
 * Tests fw::Keyboard::AsyncKeyDown by sending synthetic key and application-state events to the
 * application, checking which codes read as held.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "framework/ui/Keyboard.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Scans codes 0 to 127. It confirms nothing is held before each press and that Key_A maps to none
// of these codes.
bool AnyKeyDown() {
  for (int code = 0; code < 128; ++code) {
    if (fw::Keyboard::AsyncKeyDown(code)) return true;
  }
  return false;
}

// sendEvent delivers synchronously, so the key state can be checked right after the call.
void SendToApplication(QEvent& event) { QCoreApplication::sendEvent(QCoreApplication::instance(), &event); }

TEST(Keyboard, RecordsTheFunctionKeysHeldInTheApplicationByVirtualKeyCode) {
  const struct {
    Qt::Key key;
    int code;
  } keys[] = {{Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F5, 96}, {Qt::Key_F12, 111}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.code);
    // Each round starts with nothing held, so a key left down by the round before fails here.
    EXPECT_FALSE(AnyKeyDown());
    testsupport::HoldKey(k.key, true);
    EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(k.code));
    // A held key repeats as release-press pairs; it stays down between them.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, k.key, Qt::NoModifier, QString(), /*autorep=*/true);
    SendToApplication(repeatedRelease);
    EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(k.code));
    testsupport::HoldKey(k.key, false);
    EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(k.code));
  }
  testsupport::HoldKey(Qt::Key_A, true);
  EXPECT_FALSE(AnyKeyDown());
  // Codes outside any table, negative or very large, read as not held.
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(-1));
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(100000));
}

TEST(Keyboard, ForgetsHeldKeysWhenAnotherApplicationComesToTheFront) {
  testsupport::HoldKey(Qt::Key_F1, true);
  QApplicationStateChangeEvent active(Qt::ApplicationActive);
  SendToApplication(active);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(122));
  // Only becoming inactive clears held keys; becoming active left F1 down.
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  SendToApplication(inactive);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(122));
}

}  // namespace
