#pragma once
#include <functional>

#include "framework/ui/Control.h"

class QWidget;
class QPushButton;

namespace fw {

class PushButton : public Control {
 public:
  PushButton(QWidget* parent, std::string name, int index = -1);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Return presses the visible, enabled default button; Escape the cancel button. A window has
  // one default button: setting one takes the role from the others.
  bool Default() const;
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }

  // The Action event handler, run when the button is pressed.
  std::function<void()> Action;
  // Presses the button from code: a button its window hides or disables does not react.
  void Push();

  std::string Text() const override { return Caption(); }

 private:
  QPushButton* button_;
  std::string caption_;
  bool cancel_ = false;
};

}  // namespace fw
