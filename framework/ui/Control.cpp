/*
 * Forwards geometry, visibility, enablement and repainting to the widget. It also records the last
 * placement made by code, together with the parent window's size at that moment. FollowWindowSize
 * rebuilds the geometry from that record and the window's change in size, according to the four
 * locks.
 */
#include "framework/ui/Control.h"

#include <QWidget>
#include <algorithm>

#include "framework/ui/ShownText.h"

namespace fw {

Control::Control(std::string name, int index, QWidget* widget)
    : name_(std::move(name)), index_(index), widget_(widget) {
  widget_->setObjectName(QString::fromStdString(name_));
}

void Control::SetBounds(int left, int top, int width, int height) {
  const QWidget* window = widget_->parentWidget();
  // The widget must already have a parent window, whose present size is stored as the reference
  // for later resizes.
  placed_ = {left, top, width, height, window->width(), window->height()};
  widget_->setGeometry(left, top, width, height);
}
int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }

bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void Control::SetLocks(bool left, bool top, bool right, bool bottom) {
  lockLeft_ = left;
  lockTop_ = top;
  lockRight_ = right;
  lockBottom_ = bottom;
}

void Control::FollowWindowSize() {
  // Without a right or bottom lock the control keeps its current geometry.
  if (!lockRight_ && !lockBottom_) return;
  const QWidget* window = widget_->parentWidget();
  const int dx = window->width() - placed_.windowWidth;
  const int dy = window->height() - placed_.windowHeight;
  // Computed from the placement by code, not step by step, so that no clamp on the way drifts.
  int left = placed_.left, top = placed_.top, width = placed_.width, height = placed_.height;
  // With placed left 10 and width 100 in a 400-wide window, widening it to 500 gives dx 100;
  // locked left and right, the width becomes 200, while locked right alone, the left becomes 110.
  if (lockRight_) (lockLeft_ ? width : left) += dx;
  if (lockBottom_) (lockTop_ ? height : top) += dy;
  // Sizes below zero are shown as 0, but the stored placement is unchanged, so enlarging the
  // window again restores the exact geometry.
  widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void Control::Refresh() { widget_->repaint(); }

void Control::SetHelpTag(const std::string& text) {
  helpTag_ = text;
  widget_->setToolTip(ShownToolTip(text));
}

}  // namespace fw
