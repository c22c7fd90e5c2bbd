#pragma once
#include <string>

class QWidget;

namespace fw {

// A control on a window: a named toolkit widget with the window's design settings.
// The widget belongs to the window's widget tree; the control only refers to it.
class Control {
 public:
  Control(std::string name, int index, QWidget* widget);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }  // -1 unless the control is an element of a control array
  QWidget* Widget() const { return widget_; }

  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  void Refresh();

  // The text a person reads on the control (caption, label text); empty when it has none.
  virtual std::string Text() const { return {}; }

 private:
  std::string name_;
  int index_;
  QWidget* widget_;
  int tabIndex_ = 0;
};

}  // namespace fw
