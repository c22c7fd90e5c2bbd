#pragma once
#include <functional>

#include "framework/ui/Control.h"

class QWidget;
class QLabel;

namespace fw {

// A static text. Its text is always plain: setup texts are outside input and are never
// rendered as markup.
class Label : public Control {
 public:
  enum class Alignment { Default, Left, Center, Right };

  Label(QWidget* parent, std::string name, int index = -1);

  std::string Text() const override { return text_; }
  void SetText(const std::string& text);
  void SetMultiline(bool multiline);
  void SetAlignment(Alignment alignment);
  Alignment TextAlignment() const { return alignment_; }
  void SetTextColor(int red, int green, int blue);
  void SetUnderline(bool underline);
  // The font size in design points, which are the window's own pixels.
  void SetTextSize(int size);

  // The MouseDown event handler: click position in the control; the result is not used here.
  std::function<bool(int x, int y)> MouseDown;

 private:
  QLabel* label_;
  std::string text_;
  Alignment alignment_ = Alignment::Default;
};

}  // namespace fw
