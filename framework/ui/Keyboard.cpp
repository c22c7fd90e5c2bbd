/*
 * Records which function keys are held down, one bit per virtual key code in a 128-bit set.
 * StartKeyboardRecord installs an application-wide filter that sets a bit on press and clears it
 * on release, and AsyncKeyDown reads the bits. The set is cleared on a test reset and whenever the
 * application stops being active.
 */
#include "framework/ui/Keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <bitset>
#include <optional>

#include "framework/base/TestHooks.h"

namespace fw {
namespace {

std::bitset<128> gDown;
const testhooks::OnReset kReset([] { gDown.reset(); });

// Every code here is below 128, so it fits the set; keys not listed give none and are not
// recorded.
std::optional<int> VirtualKeyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_F1: return 122;
    case Qt::Key_F2: return 120;
    case Qt::Key_F3: return 99;
    case Qt::Key_F4: return 118;
    case Qt::Key_F5: return 96;
    case Qt::Key_F6: return 97;
    case Qt::Key_F7: return 98;
    case Qt::Key_F8: return 100;
    case Qt::Key_F9: return 101;
    case Qt::Key_F10: return 109;
    case Qt::Key_F11: return 103;
    case Qt::Key_F12: return 111;
    default: return std::nullopt;
  }
}

class KeyStateFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The window system repeats a held key as release-press pairs; the key stays down.
        if (key->isAutoRepeat()) break;
        if (const auto code = VirtualKeyCode(key->key())) gDown[static_cast<size_t>(*code)] = event->type() == QEvent::KeyPress;
        break;
      }
      case QEvent::ApplicationStateChange:
        // Releases while another application is in front never reach us.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) gDown.reset();
        break;
      default:
        break;
    }
    // The filter only observes: it returns the base class's answer, so no event is stopped.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

bool Keyboard::AsyncKeyDown(int virtualKeyCode) {
  // Codes outside 0 to 127, such as -1 or 200, answer false instead of indexing past the set.
  return virtualKeyCode >= 0 && static_cast<size_t>(virtualKeyCode) < gDown.size() &&
         gDown[static_cast<size_t>(virtualKeyCode)];
}

void StartKeyboardRecord() {
  // The application object must already exist, or instance() is null; the filter is its child, so
  // it is deleted with it.
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new KeyStateFilter(app));
}

}  // namespace fw
