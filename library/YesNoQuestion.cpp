/*
 * YesNoDlg hands its text to YesNoDialog through gErrorString under code 999. YesNoDialog fills a
 * message window with Yes and No buttons, resizes it by the text's length, shows it modally and
 * turns the stored button name into a boolean.
 */
#include "library/YesNoQuestion.h"

#include "library/Globals.h"
#include "library/MessageTable.h"
#include "library/TextHelpers.h"
#include "library/Utf8.h"

namespace GlobalsLm {

bool YesNoDlg(const std::string& text) {
  gErrorString = text;
  // 999 makes YesNoDialog read gErrorString instead of the message table.
  gConflictType = 999;
  const bool yes = ViewConst::YesNoDialog(999);
  gConflictType = 0;
  return yes;
}

}  // namespace GlobalsLm

namespace ViewConst {

bool YesNoDialog(int64_t code) {
  std::string question = code == 999 ? GlobalsLm::gErrorString : GlobalsLm::MyGetString(code);
  if (question.empty()) question = GlobalsLm::MyGetString(-1);

  MessageModal window;
  window.SetTitle("Confirmation");
  window.MessageText().SetText(LineEndingEncoding(question));
  window.Btn1().SetVisible(false);
  window.Btn2().SetCaption("Yes");
  window.Btn2().SetDefault(true);
  window.Btn2().SetVisible(true);
  window.Btn3().SetCaption("No");
  window.Btn3().SetDefault(false);
  window.Btn3().SetCancel(true);
  window.Btn3().SetVisible(true);
  // Sized by the text as asked, before the conversion could change its length.
  MessageModalStartSize(window, question);
  ModalScriptShow(window);
  // Any stored value other than "Yes" counts as No.
  return window.fBtnName == "Yes";
}

void MessageModalStartSize(MessageModal& window, const std::string& text) {
  const int64_t length = utf8::Length(text);
  int vertical = 0;
  int horizontal = 0;
  // A 30-character text for which Pos gives 0 shrinks the window by 150 in height and 250 in
  // width. A 300-character text changes nothing, and a 700-character text adds 200 in height only.
  if (length < 40 && Pos(gLineBreak, text) == 0) {
    vertical = -150;
    horizontal = -250;
  } else if (length < 200) {
    vertical = -50;
    horizontal = -60;
  } else if (length > 600) {
    vertical = 200;
  } else if (length > 400) {
    vertical = 100;
  }
  fw::PushButton* buttons[] = {&window.Btn1(), &window.Btn2(), &window.Btn3()};
  // The buttons move by the same amount the text area and window change, so they stay below the
  // text.
  for (fw::PushButton* button : buttons) button->SetTop(button->Top() + vertical);
  window.MessageText().SetHeight(window.MessageText().Height() + vertical);
  window.SetHeight(window.Height() + vertical);
  window.MessageText().SetWidth(window.MessageText().Width() + horizontal);
  for (fw::PushButton* button : buttons) button->SetLeft(button->Left() + horizontal);
  window.SetWidth(window.Width() + horizontal);
}

void ModalScriptShow(fw::Window& window) { window.ShowModal(); }

}  // namespace ViewConst
