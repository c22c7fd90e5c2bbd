/*
 * A progress bar control that keeps a 64-bit maximum and value and scales them onto the toolkit
 * bar's int range after each change.
 */
#pragma once
#include <cstdint>

#include "framework/ui/Control.h"

class QWidget;
class QProgressBar;

namespace fw {

class ProgressBar : public Control {
 public:
  ProgressBar(QWidget* parent, std::string name, int index = -1);

  int64_t Maximum() const { return maximum_; }
  void SetMaximum(int64_t maximum);
  int64_t Value() const { return value_; }
  void SetValue(int64_t value);

 private:
  void Show();
  QProgressBar* bar_;
  int64_t maximum_ = 100;
  int64_t value_ = 0;
};

}  // namespace fw
