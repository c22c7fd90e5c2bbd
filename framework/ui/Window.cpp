/*
 * A window owns a dialog subclass that hands close, key, resize, focus and paint events back to
 * it, while the window keeps its own visibility, size limits, controls and button roles and
 * applies them to the dialog. Open runs the Open handler once and holds visibility back until the
 * handler returns. Return and Escape press the visible, enabled default or cancel button, and Tab
 * and Control-Tab walk the controls by tab index. A modal showing goes through the modal seam, and
 * hiding the window quits a modal loop running on it.
 */
#include "framework/ui/Window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <algorithm>

#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/ModalSeam.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/ShownText.h"

namespace fw {
namespace {

class DialogWidget : public QDialog {
 public:
  explicit DialogWidget(Window* owner) : owner_(owner) {}
  QColor background;
  bool hasBackground = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Without a close box the window-manager close does nothing; with one it hides.
    event->ignore();
    if (owner_->HasCloseButton()) owner_->Hide();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Control-Tab reaches the window from any control, even one that takes Tab as text.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
      // Only a plain Control-Tab moves forward; Control-Shift-Tab, reported as Backtab or as Tab
      // with Shift, moves backward.
      owner_->FocusNext(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
      return;
    }
    switch (event->key()) {
      case Qt::Key_Return:
      // Both Enter keys go to the default button; with no visible, enabled default the key is
      // swallowed, not passed on.
      case Qt::Key_Enter: owner_->PressDefault(); return;
      case Qt::Key_Escape: owner_->PressCancel(); return;
      default: QWidget::keyPressEvent(event);
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    // Controls follow every size change the dialog takes, whether it comes from the user or from
    // code.
    owner_->FollowSize();
  }
  // The toolkit's own focus chain cannot be reordered reliably; the window orders it.
  bool focusNextPrevChild(bool next) override { return owner_->FocusNext(next); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (hasBackground) painter.fillRect(rect(), background);
    // The backdrop is drawn over the background colour from the top-left corner, with white
    // cleared when the picture is in mode 1.
    if (owner_->Backdrop()) painter.drawImage(0, 0, owner_->Backdrop()->Drawable());
  }

 private:
  Window* owner_;
};

// The toolkit takes Tab focus from a radio group's unchecked buttons once its checked one has had
// focus; here every button of the group keeps its place in the window's order.
bool TakesTabFocus(const QWidget* widget) {
  if (widget->focusPolicy() & Qt::TabFocus) return true;
  const auto* radio = qobject_cast<const QRadioButton*>(widget);
  // A radio button that the toolkit has left with click focus only still counts as a Tab stop.
  return radio != nullptr && (widget->focusPolicy() & Qt::ClickFocus);
}

// Windows inside their Open handler, innermost last.
std::vector<Window*> gOpening;

}  // namespace

namespace detail {
// Each window still inside its Open handler is brought to the front when Open shows it.
void BringOpeningWindowsToFrontWhenShown() {
  for (Window* window : gOpening) window->frontWhenShown_ = true;
}
}  // namespace detail

// The dialog starts with a title bar, no close box and no modality of its own; a modal showing
// comes only from the modal seam.
Window::Window() : dialog_(new DialogWidget(this)) {
  dialog_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog_->setModal(false);
}

Window::~Window() {
  // Controls are released while the dialog still exists.
  controls_.clear();
  delete dialog_;
}

void Window::Open() {
  // Open runs at most once per window; later calls do nothing.
  if (opened_) return;
  // While opening_ is set, SetVisible only records the flag, so the window is shown or hidden
  // once, after the handler returns.
  opening_ = true;
  gOpening.push_back(this);
  Event_Open();
  // Removed by value, so a nested Open of another window leaves that window's entry in place.
  std::erase(gOpening, this);
  opening_ = false;
  opened_ = true;
  // An Open handler that ended the application leaves its window unmapped, never undressed on screen.
  if (QuitRequested()) return;
  ApplyVisibility();
  // The flag is cleared afterwards, so a request made during one Open does not carry over to later
  // showings.
  if (frontWhenShown_ && visible_) detail::BringWindowToFront(dialog_);
  frontWhenShown_ = false;
}

std::string Window::Title() const { return dialog_->windowTitle().toStdString(); }
void Window::SetTitle(const std::string& title) { dialog_->setWindowTitle(ShownText(title)); }
void Window::SetSize(int width, int height) {
  // The minimum is lowered to admit the new size: with a minimum of 400x300, SetSize(300, 200)
  // makes it 300x200 so the resize is not refused.
  minWidth_ = std::min(minWidth_, width);
  minHeight_ = std::min(minHeight_, height);
  if (resizable_) {
    ApplySizeLimits();
    dialog_->resize(width, height);
  } else {
    // A fixed window takes the new size as both its minimum and its maximum.
    dialog_->setFixedSize(width, height);
  }
  // A hidden window gets no resize event until it is shown; its controls follow now.
  FollowSize();
}

void Window::SetResizable(bool resizable) {
  resizable_ = resizable;
  if (resizable) {
    ApplySizeLimits();
  } else {
    // Turning resizing off pins the window at its current size.
    dialog_->setFixedSize(dialog_->size());
  }
}

void Window::SetMinimumSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
  // Limits set on a fixed window are kept and applied once the window becomes resizable.
  if (resizable_) ApplySizeLimits();
}

void Window::SetMaximumSize(int width, int height) {
  maxWidth_ = width;
  maxHeight_ = height;
  if (resizable_) ApplySizeLimits();
}

void Window::ApplySizeLimits() {
  dialog_->setMinimumSize(minWidth_, minHeight_);
  dialog_->setMaximumSize(maxWidth_, maxHeight_);
}

void Window::FollowSize() {
  for (const auto& control : controls_) control->FollowWindowSize();
}

int Window::Width() const { return dialog_->width(); }
int Window::Height() const { return dialog_->height(); }
// The content's position: once shown, the window manager's frame lies around it.
int Window::Left() const { return dialog_->geometry().x(); }
int Window::Top() const { return dialog_->geometry().y(); }
// move() places the frame, while Left and Top read the content, so on a shown window the two
// differ by the frame.
void Window::SetLeft(int left) { dialog_->move(left, dialog_->y()); }
void Window::SetTop(int top) { dialog_->move(dialog_->x(), top); }

void Window::SetHasCloseButton(bool value) {
  hasCloseButton_ = value;
  // The flags are rebuilt from the base set each time, so only the close box changes between
  // calls.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (value) flags |= Qt::WindowCloseButtonHint;
  dialog_->setWindowFlags(flags);
}

void Window::SetBackgroundColor(int red, int green, int blue) {
  // dialog_ is always the DialogWidget made in the constructor, which is why this cast holds.
  auto* dialog = static_cast<DialogWidget*>(dialog_);
  dialog->background = QColor(red, green, blue);
  dialog->hasBackground = true;
  dialog_->update();
}

void Window::SetBackdrop(std::shared_ptr<Picture> picture) {
  backdrop_ = std::move(picture);
  dialog_->update();
}

void Window::SetMenuBar(MenuBar* bar) {
  menuBar_ = bar;
  if (bar == nullptr) return;
  // The bar is not drawn in the window; its items' shortcuts act while the window is active.
  for (MenuItem* item : bar->Commands()) dialog_->addAction(item->Action());
}

bool Window::Visible() const { return visible_; }

void Window::SetVisible(bool visible) {
  visible_ = visible;
  // During Open the change is deferred; Open applies the final flag once its handler returns.
  if (!opening_) ApplyVisibility();
  // Hiding ends a modal loop recorded for this window; showing leaves that loop running.
  if (!visible && modalLoop_ != nullptr) modalLoop_->quit();
}

void Window::ApplyVisibility() {
  if (visible_) {
    dialog_->show();
  } else {
    dialog_->hide();
  }
}

// Repaints at once instead of queuing an update.
void Window::Refresh() { dialog_->repaint(); }

void Window::SetFocus() {
  // The dialog is raised before it is activated, so it comes to the top as it takes the focus.
  dialog_->raise();
  dialog_->activateWindow();
}

void Window::ShowModal() { ModalSeam::RunModal(*this); }

Control* Window::ControlByName(const std::string& name, int index) const {
  for (const auto& control : controls_)
    if (control->Name() == name && control->Index() == index) return control.get();
  return nullptr;
}

QWidget* Window::ContentWidget() const { return dialog_; }

PushButton* Window::ButtonWith(bool defaultRole) const {
  for (const auto& control : controls_) {
    auto* button = dynamic_cast<PushButton*>(control.get());
    // Buttons are scanned in adding order, and the first visible, enabled one holding the role is
    // used.
    if (button == nullptr || !button->Visible() || !button->Enabled()) continue;
    if (defaultRole ? button->Default() : button->Cancel()) return button;
  }
  return nullptr;
}

void Window::PressDefault() {
  if (PushButton* button = ButtonWith(true)) button->Push();
}

void Window::PressCancel() {
  if (PushButton* button = ButtonWith(false)) button->Push();
}

bool Window::FocusNext(bool forward) {
  std::vector<Control*> order;
  for (const auto& control : controls_) {
    const QWidget* widget = control->Widget();
    // isHidden checks only the widget's own flag, so the controls of a window that is itself
    // hidden still count.
    if (TakesTabFocus(widget) && !widget->isHidden() && widget->isEnabled()) order.push_back(control.get());
  }
  if (order.empty()) return false;
  // The stable sort keeps adding order among controls with equal tab indices.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
  const auto current = std::find_if(order.begin(), order.end(),
                                    [this](const Control* c) { return c->Widget() == dialog_->focusWidget(); });
  // When no control in the order has the focus, forward starts at the first control and backward
  // at the last.
  size_t next = forward ? 0 : order.size() - 1;
  if (current != order.end()) {
    const auto at = static_cast<size_t>(current - order.begin());
    // The index wraps around: with three controls, forward from index 2 goes to 0, and backward
    // from 0 goes to (0+3-1)%3 = 2.
    next = (forward ? at + 1 : at + order.size() - 1) % order.size();
  }
  order[next]->Widget()->setFocus(Qt::TabFocusReason);
  return true;
}

}  // namespace fw
