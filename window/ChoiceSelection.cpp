/*
 * Shows the pick-one-choice dialog and then the options dialog, each only when its list is set,
 * and returns the picks through the two out strings. FillRows fits each dialog's fixed set of rows
 * to the offered entries, and the picks are read back from the row captions. Cancelling the choice
 * dialog skips the options dialog.
 */
#include <vector>

#include "choices/PickLists.h"
#include "choices/TChoiceDlg.h"
#include "choices/TOptionsDlg.h"
#include "window/MorvexWindow.h"

namespace {

// Captions and tooltips of the offered entries into rows 0 to n; the rows below them hidden, and
// the buttons and the window's bottom moved up to the first hidden row.
template <class Dialog, class RowAt>
void FillRows(Dialog& dialog, const std::vector<PickLists::Entry>& entries, RowAt rowAt) {
  const int64_t used = static_cast<int64_t>(entries.size());
  for (int64_t i = 0; i < used; ++i) {
    rowAt(i)->SetCaption(entries[i].caption);
    rowAt(i)->SetHelpTag(entries[i].tooltip);
  }
  for (int64_t i = used; i < static_cast<int64_t>(PickLists::kRows); ++i) rowAt(i)->SetVisible(false);
  // Only when there are fewer entries than rows: the buttons move to the first hidden row's top,
  // and the window ends 40 below them.
  if (used < static_cast<int64_t>(PickLists::kRows)) {
    dialog.QuitBtn().SetTop(rowAt(used)->Top());
    dialog.ContinueBtn().SetTop(dialog.QuitBtn().Top());
    dialog.SetHeight(dialog.QuitBtn().Top() + 40);
  }
}

}  // namespace

bool MorvexWindow::SelectChoiceAndOptions(std::string& choice, std::string& options) {
  bool result = true;
  if (!fInstallChoices.empty()) {
    TChoiceDlg dialog;
    dialog.SetTitle(CustomLabel("Pick One Choice", Label(23)));
    const auto entries = PickLists::OfferedEntries(fInstallChoices);
    FillRows(dialog, entries, [&dialog](int64_t i) { return dialog.ChoiceRadio(i); });
    // Row 0 starts selected, so a choice is picked unless the user changes it.
    dialog.ChoiceRadio(0)->SetValue(true);
    dialog.ShowModal();
    // If more than one row were set, the last set row's caption would win.
    for (size_t i = 0; i < entries.size(); ++i)
      if (dialog.ChoiceRadio(static_cast<int64_t>(i))->Value())
        choice = dialog.ChoiceRadio(static_cast<int64_t>(i))->Caption();
    // Any button other than the one named OKBtn returns false before the options are offered.
    result = dialog.fBtnName == "OKBtn";
    if (!result) return false;
  }
  if (!fInstallOptions.empty()) {
    TOptionsDlg dialog;
    dialog.SetTitle(CustomLabel("Select Options", Label(24)));
    const auto entries = PickLists::OfferedEntries(fInstallOptions);
    FillRows(dialog, entries, [&dialog](int64_t i) { return dialog.OptionCheckBox(i); });
    dialog.ShowModal();
    // Joins the captions of checked rows in row order with commas: rows A and C give "A,C", and no
    // checked rows give an empty string.
    options.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
      const fw::CheckBox& row = *dialog.OptionCheckBox(static_cast<int64_t>(i));
      if (!row.Value()) continue;
      if (!options.empty()) options += ",";
      options += row.Caption();
    }
    // The result reflects only the button of the last dialog shown.
    result = dialog.fBtnName == "OKBtn";
  }
  return result;
}
