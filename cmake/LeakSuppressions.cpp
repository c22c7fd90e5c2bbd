// The leak suppressions every sanitized program carries in itself, so that none reads a file for them:
// tests run some programs as another user, who may not be able to enter the checkout.
// Leaks inside third-party libraries only, never our code: Qt keeps per-process singletons (fonts, the
// platform plugin, the glib main context) alive until the process exits.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Core.so\n"
         "leak:libQt6Gui.so\n"
         "leak:libQt6Widgets.so\n"
         "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libdbus-1.so\n";
}
