/*
 * Looks up numbered message texts in a fixed table and shows either one of them or a caller's text
 * in the shared MessageModal window. PoseConflictDialog turns the pending code gConflictType into
 * a text: gErrorString for 999, otherwise the code's table row. LmPoseInfoDialog sets the window
 * title, shows the text and clears the pending code once the window closes. Both go through
 * ShowWithOkButton, which rewrites the text and every button on each call because the shared
 * window keeps whatever the previous use left.
 */
#include "library/MessageTable.h"

#include <algorithm>
#include <string_view>

#include "library/Globals.h"
#include "library/MessageModal.h"

namespace {

// A row without a title is a single text. Callers append paths and counts to these texts,
// so every blank counts.
struct Row {
  // The key used by MyGetString; the numbers have gaps (9 to 25 are absent), so a code is never
  // used as an index.
  int64_t number;
  std::string_view title;
  std::string_view body;
};

// Searched front to back, so if a number appeared twice its first row would win. For example, 5
// yields "SAVE CHANGES.", two line breaks, then the body, while 7 yields only " replacements
// made.".
constexpr Row kRows[] = {
    {-1, "", "UNKNOWN ERROR. "},
    {1, "TOO MANY LINES.", "This file contains more lines of text then this application is configured to support."},
    {2, "TOO MUCH TEXT.",
     "This command failed because it would add more text than this application is configured to support."},
    {3, "READONLY.", "This read only text cannot be edited."},
    {4, "LIVE SCROLL REQUIRED.",
     "LmEdit requires that the live scroll property must be set on the horizontal and/or vertical scrollbars."},
    {5, "SAVE CHANGES.", "Do you want to save editing changes before closing file: "},
    {6, "", "Continue search from beginning of document?"},
    {7, "", " replacements made."},
    {8, "FOCUS REQUIRED.", "LmEdit requires that the AcceptFocus property be set on the Canvas control."},
    {26, "DELETE FILE.", "Do you want to permanently delete this chart or data file from the Chart folder?"},
    {27, "CANNOT CREATE FILE.",
     "The specified chart or data file could not be created (may already exist or not enough disk space)."},
    {28, "CANNOT CREATE FILE.", "This file may currently be opened by another application: "},
    {29, "DATAFILE ERROR.", "Unable to write data file: "},
    {30, "INVALID DIMENSION.",
     "Original dimension restored.  Valid dimension takes the form A or A|B where A and B are integers."},
    {31, "REPLACE CHART FILE.",
     "A chart with this file name already exists.  Click YES to replace it, NO to use a different file name or "
     "CANCEL to abort the save."},
    {32, "CHART TOO BIG.", "Due to its size, the chart exceeds the bitmap capacity of this machine."},
    {33, "FILE NOT FOUND.", "Unable to locate file: "},
    {34, "VOLUME NOT FOUND.", "This volume does not exist: "},
    {35, "FOLDER NOT FOUND.", "This folder does not exist: "},
    {36, "FILE ALREADY EXISTS.", "A file already exists at this path: "},
    {37, "FILE WILL NOT OPEN.", "The referenced file could not be opened.  It may be locked by another user."},
    {38, "", "Cannot open or read image file."},
    {39, "INSUFFICIENT RAM.", "Unable to process picture due to RAM shortage."},
};

// Shows `text` on the shared message window with "OK" as its one, default button.
void ShowWithOkButton(const std::string& text) {
  MessageModal& window = MessageModal::Instance();
  window.MessageText().SetText(text);
  // Btn1 and Btn2 are hidden explicitly, since an earlier use of the shared window may have left
  // them visible with other captions.
  window.Btn1().SetVisible(false);
  window.Btn2().SetVisible(false);
  window.Btn3().SetCaption("OK");
  // Made the default button so that Return presses OK; the press hides the window, which lets
  // DoShowModal return.
  window.Btn3().SetDefault(true);
  window.Btn3().SetVisible(true);
  ViewConst::DoShowModal(window);
}

}  // namespace

namespace GlobalsLm {

std::string MyGetString(int64_t n) {
  const auto row = std::find_if(std::begin(kRows), std::end(kRows), [n](const Row& r) { return r.number == n; });
  // A number without a row, such as 9, gives the empty text, which PoseConflictDialog uses as its
  // signal to fall back to row -1.
  if (row == std::end(kRows)) return "";
  if (row->title.empty()) return std::string(row->body);
  return std::string(row->title) + ViewConst::gLineBreak + ViewConst::gLineBreak + std::string(row->body);
}

void PoseConflictDialog() {
  // Code 0 means nothing is pending, so no window appears.
  if (gConflictType == 0) return;
  // Code 999 shows gErrorString as it stands, even when it is empty; the fallback below applies
  // only to table codes.
  std::string text = gConflictType == 999 ? gErrorString : MyGetString(gConflictType);
  // A code without a row, such as 12, is shown as row -1, "UNKNOWN ERROR. ".
  if (gConflictType != 999 && text.empty()) text = MyGetString(-1);
  ShowWithOkButton(text);
}

void LmPoseInfoDialog(const std::string& text) {
  // The title stays on the shared window after this call, and PoseConflictDialog sets none of its
  // own.
  MessageModal::Instance().SetTitle("Information Message");
  ShowWithOkButton(text);
  // The pending code is cleared only after the modal wait has returned.
  gConflictType = 0;
}

}  // namespace GlobalsLm
