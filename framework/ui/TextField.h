#pragma once
#include "framework/ui/Control.h"

class QLineEdit;
class QWidget;

namespace fw {

// A one-line editable text field. A masked field shows a bullet for every character, and its
// typed text is reachable only through Value(), never through what the control shows.
class TextField : public Control {
 public:
  TextField(QWidget* parent, std::string name, int index = -1);

  // The typed text.
  std::string Value() const;
  void SetValue(const std::string& text);
  void SetHint(const std::string& hint);
  std::string Hint() const;
  void SetMasked(bool masked);
  bool Masked() const;

  // What a person reads on the field: bullets for a masked field.
  std::string Text() const override;

 private:
  QLineEdit* edit_;
};

}  // namespace fw
