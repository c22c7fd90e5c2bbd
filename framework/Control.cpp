/*
 * Forwards a control's geometry, visibility, enabled state and repainting to its Qt widget, which
 * the constructor names after the control. Visible reports only the widget's own hidden flag, so
 * it can be true while a parent window is not shown.
 */
#include "framework/Control.h"

#include <QWidget>

namespace fw {

Control::Control(std::string name, int index, QWidget* widget)
    : name_(std::move(name)), index_(index), widget_(widget) {
  // The widget must not be null, because every method dereferences it.
  widget_->setObjectName(QString::fromStdString(name_));
}

void Control::SetBounds(int left, int top, int width, int height) { widget_->setGeometry(left, top, width, height); }
int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }

bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void Control::Refresh() { widget_->repaint(); }

}  // namespace fw
