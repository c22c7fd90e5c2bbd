#pragma once
#include <memory>

class QApplication;

namespace fw {

// Starts the toolkit for the whole process: the GUI application, high-resolution support,
// the host root from the environment and the key-state record. Create one before any window
// or control.
class Platform {
 public:
  Platform(int& argc, char** argv);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace fw
