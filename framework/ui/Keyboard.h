#pragma once

namespace fw {

namespace Keyboard {
// True while the key with this virtual key code (the codes of the platform this layer stands
// in for: 122 is F1) is held down in this application. The function keys F1 to F12 are known;
// any other code answers false.
bool AsyncKeyDown(int virtualKeyCode);
}  // namespace Keyboard

// Starts the application-wide key-state record behind AsyncKeyDown: an event filter that sees
// every key press and release of the application. The platform calls it once at start.
void StartKeyboardRecord();

}  // namespace fw
