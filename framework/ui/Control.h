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
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  // The window edges the control keeps its distance to when the window is resized. Locked to
  // both opposite edges it grows and shrinks with the window; to the right or bottom alone it
  // moves with that edge; otherwise it stays where it is.
  void SetLocks(bool left, bool top, bool right, bool bottom);
  // Places the control for the window's current size, from where it was last put by code.
  void FollowWindowSize();

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  void Refresh();
  // The help text shown while the pointer rests on the control; empty for none.
  std::string HelpTag() const { return helpTag_; }
  void SetHelpTag(const std::string& text);

  // The text a person reads on the control (caption, label text); empty when it has none.
  virtual std::string Text() const { return {}; }

 private:
  std::string name_;
  int index_;
  QWidget* widget_;
  int tabIndex_ = 0;
  std::string helpTag_;
  struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    int windowWidth = 0, windowHeight = 0;
  } placed_;
  bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
};

}  // namespace fw
