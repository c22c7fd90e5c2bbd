#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/Control.h"
#include "framework/ui/Picture.h"

class QDialog;
class QEventLoop;
class QWidget;

namespace fw {

class MenuBar;
class PushButton;

namespace detail {
// Marks every window inside its Open handler to come to the front as it shows.
void BringOpeningWindowsToFrontWhenShown();
}  // namespace detail

// A window on a toolkit dialog, with the design settings of a movable-modal installer
// window: fixed size, no window buttons unless asked for, controls registered by name.
class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs the Open event once, then shows the window when it is (still) meant to be visible and
  // the handler has not ended the application.
  void Open();
  virtual void Event_Open() {}
  bool IsOpen() const { return opened_; }

  std::string Title() const;
  void SetTitle(const std::string& title);
  // A size set by code always takes effect: below a resizable window's minimum it lowers the
  // minimum to itself.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }
  int Width() const;
  int Height() const;
  int Left() const;
  int Top() const;
  void SetLeft(int left);
  void SetTop(int top);
  // A resizable window lets the user change its size between its minimum and maximum; its
  // controls follow their locks. Otherwise the size is fixed.
  void SetResizable(bool resizable);
  bool Resizable() const { return resizable_; }
  void SetMinimumSize(int width, int height);
  void SetMaximumSize(int width, int height);
  int MinimumWidth() const { return minWidth_; }
  int MinimumHeight() const { return minHeight_; }
  // Places every control for the window's current size (run on each resize).
  void FollowSize();
  bool HasCloseButton() const { return hasCloseButton_; }
  void SetHasCloseButton(bool value);
  void SetBackgroundColor(int red, int green, int blue);
  void SetBackdrop(std::shared_ptr<Picture> picture);
  const std::shared_ptr<Picture>& Backdrop() const { return backdrop_; }
  void SetMenuBar(MenuBar* bar);
  MenuBar* GetMenuBar() const { return menuBar_; }

  bool Visible() const;
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void Refresh();
  void SetFocus();

  // Shows the window modally and returns when it has been hidden (or the application quits).
  void ShowModal();

  // Controls, in creation order.
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  Control* ControlByName(const std::string& name, int index = -1) const;
  template <class C>
  C& ControlAs(const std::string& name, int index = -1) const {
    return *static_cast<C*>(ControlByName(name, index));
  }

  QDialog* Widget() const { return dialog_; }

  // Keyboard: Return presses the visible, enabled default button; Escape the cancel button;
  // Tab moves the focus to the next control that takes it, by tab index (equal indexes keep
  // creation order), and Shift-Tab back; Control-Tab and Control-Shift-Tab likewise, also out of
  // a text that takes Tab as input. False when no control takes the focus.
  void PressDefault();
  void PressCancel();
  bool FocusNext(bool forward);

 protected:
  // Creates a control on this window; the tab order follows the tab indexes given.
  template <class C>
  C& AddControl(const std::string& name, int index = -1) {
    auto control = std::make_unique<C>(ContentWidget(), name, index);
    C& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }

 private:
  friend class ModalSeam;
  friend void detail::BringOpeningWindowsToFrontWhenShown();
  QWidget* ContentWidget() const;
  PushButton* ButtonWith(bool defaultRole) const;
  void ApplyVisibility();
  void ApplySizeLimits();

  QDialog* dialog_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::shared_ptr<Picture> backdrop_;
  MenuBar* menuBar_ = nullptr;
  bool hasCloseButton_ = false;
  bool resizable_ = false;
  int minWidth_ = 64, minHeight_ = 64;
  int maxWidth_ = 32000, maxHeight_ = 32000;
  bool opened_ = false;
  bool opening_ = false;
  bool frontWhenShown_ = false;
  bool visible_ = true;
  QEventLoop* modalLoop_ = nullptr;
};

}  // namespace fw
