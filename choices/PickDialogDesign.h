#pragma once
#include <cstdint>
#include <string>

#include "choices/PickLists.h"
#include "framework/ui/Application.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"

// The layout the choice and options dialogs share: ten rows of 300 x 20 from top 14, 32 apart,
// with Quit and Continue below them.
namespace PickDialogDesign {

inline constexpr int kRowLeft = 20;
inline constexpr int kRowWidth = 300;
inline constexpr int kRowHeight = 20;
inline constexpr int kWidth = 340;
inline constexpr int kHeight = 383;

inline int RowTop(int row) { return 14 + 32 * row; }

// Row `index` of the window's control array `name`; none for an index it does not hold.
template <class Row>
Row* RowOf(const fw::Window& window, const std::string& name, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(PickLists::kRows)) return nullptr;
  return dynamic_cast<Row*>(window.ControlByName(name, static_cast<int>(index)));
}

inline void ApplyWindowDesign(fw::Window& window, const std::string& title) {
  if (fw::TheApplication() != nullptr) window.SetMenuBar(fw::TheApplication()->GetMenuBar());
  window.SetSize(kWidth, kHeight);
  window.SetTitle(title);
  window.SetHasCloseButton(false);
}

template <class Row>
void DesignRow(Row& row, int tabIndex) {
  row.SetBounds(kRowLeft, RowTop(row.Index()), kRowWidth, kRowHeight);
  row.SetCaption("Untitled");
  row.SetTabIndex(tabIndex);
}

inline void DesignQuitBtn(fw::PushButton& quit, int tabIndex) {
  quit.SetBounds(148, 343, 80, 20);
  quit.SetCaption("Quit");
  quit.SetTabIndex(tabIndex);
}

inline void DesignContinueBtn(fw::PushButton& proceed, int tabIndex) {
  proceed.SetBounds(240, 343, 80, 20);
  proceed.SetCaption("Continue");
  proceed.SetDefault(true);
  proceed.SetTabIndex(tabIndex);
}

}  // namespace PickDialogDesign
