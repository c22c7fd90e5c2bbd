#pragma once
#include <memory>
#include <string>

class QApplication;

namespace fw {

// Starts the toolkit for the whole process: the GUI application, high-resolution support,
// the host root from the environment and the key-state record. Create one before any window
// or control.
// The toolkit is handed the program's name alone: the installer reads nothing from its
// command line, so no option there (-style, -reverse, -platform ...) may change it either.
// Where it would find no display for its windows (CheckDisplay), the process ends with status 1
// and one line on standard error saying so, before the toolkit starts.
class Platform {
 public:
  explicit Platform(const char* programName);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

 private:
  // The toolkit keeps these for the application's life.
  std::string programName_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace fw
