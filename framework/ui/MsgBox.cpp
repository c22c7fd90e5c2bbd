/*
 * Builds a fixed-width message box from a label and one OK button, sizes it to the wrapped text,
 * and shows it modally through the window's modal path. The OK button is both default and cancel,
 * and its action hides the window, which ends the modal showing.
 */
#include "framework/ui/MsgBox.h"

#include <QDialog>
#include <QFontMetrics>
#include <algorithm>

#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/ShownText.h"
#include "framework/ui/Window.h"

namespace fw {
namespace {

class MessageBoxWindow : public Window {
 public:
  explicit MessageBoxWindow(const std::string& text) {
    constexpr int kWidth = 420;
    constexpr int kMargin = 20;
    auto& message = AddControl<Label>("Message");
    message.SetMultiline(true);
    message.SetText(text);
    const QFontMetrics metrics(message.Widget()->font());
    // The label is 420 - 2*20 = 380 pixels wide; the 10000-pixel height lets word wrap measure any
    // text, and the result is then clamped to 20..600 pixels, so a very long text gets a 600-pixel
    // label.
    const QRect needed = metrics.boundingRect(QRect(0, 0, kWidth - 2 * kMargin, 10000),
                                              Qt::TextWordWrap, ShownText(text));
    const int textHeight = std::clamp(needed.height(), 20, 600);
    message.SetBounds(kMargin, kMargin, kWidth - 2 * kMargin, textHeight);

    auto& ok = AddControl<PushButton>("OK");
    ok.SetCaption("OK");
    ok.SetDefault(true);
    ok.SetCancel(true);
    ok.SetBounds(kWidth - kMargin - 80, kMargin + textHeight + 12, 80, 20);
    ok.Action = [this] { Hide(); };
    SetSize(kWidth, kMargin + textHeight + 12 + 20 + kMargin);
  }
};

}  // namespace

void MsgBox(const std::string& text) {
  MessageBoxWindow box(text);
  box.ShowModal();
}

}  // namespace fw
