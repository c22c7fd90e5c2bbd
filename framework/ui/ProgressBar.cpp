#include "framework/ui/ProgressBar.h"

#include <QProgressBar>
#include <algorithm>

namespace fw {

ProgressBar::ProgressBar(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new QProgressBar(parent)), bar_(static_cast<QProgressBar*>(Widget())) {
  bar_->setTextVisible(false);
  Show();
}

void ProgressBar::SetMaximum(int64_t maximum) {
  maximum_ = maximum;
  Show();
}

void ProgressBar::SetValue(int64_t value) {
  value_ = value;
  Show();
}

// The toolkit's bar counts in int; values are scaled to its range, never truncated.
void ProgressBar::Show() {
  constexpr int kSteps = 10000;
  const int64_t max = std::max<int64_t>(maximum_, 1);
  const int64_t value = std::clamp<int64_t>(value_, 0, max);
  bar_->setRange(0, kSteps);
  bar_->setValue(static_cast<int>(value * kSteps / max));
}

}  // namespace fw
