#pragma once
#include <string>

#include "framework/ui/Control.h"

class QWidget;
class QPlainTextEdit;

namespace fw {

// A multi-line plain-text area with a border: black text on white, long lines wrapped at the
// area's width, a vertical scroll bar and none across. Markup in the text is never interpreted.
class TextArea : public Control {
 public:
  TextArea(QWidget* parent, std::string name, int index = -1);

  std::string Text() const override;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // Tab is text input for the area instead of moving the focus on; a read-only area then
  // takes the key without changing anything. Shift-Tab and Control-Tab still move the focus.
  bool AcceptTabs() const { return acceptTabs_; }
  void SetAcceptTabs(bool accept) { acceptTabs_ = accept; }

 private:
  QPlainTextEdit* edit_;
  bool acceptTabs_ = false;
};

}  // namespace fw
