#include "framework/ui/TextArea.h"

#include <QPlainTextEdit>

namespace fw {
namespace {

class PlainEdit : public QPlainTextEdit {
 public:
  PlainEdit(QWidget* parent, const TextArea* owner) : QPlainTextEdit(parent), owner_(owner) {}

 protected:
  // Asked for Tab and Shift-Tab before any key handling. Only Tab stays here as text: Shift-Tab
  // still moves the focus back, so that the area never traps it.
  bool focusNextPrevChild(bool next) override {
    if (owner_->AcceptTabs()) return next || QWidget::focusNextPrevChild(false);
    return QPlainTextEdit::focusNextPrevChild(next);
  }

 private:
  const TextArea* owner_;
};

}  // namespace

TextArea::TextArea(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new PlainEdit(parent, this)), edit_(static_cast<QPlainTextEdit*>(Widget())) {
  edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setFrameShape(QFrame::StyledPanel);
  QPalette palette = edit_->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  // The selection shows only while the area has the focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  edit_->setPalette(palette);
}

std::string TextArea::Text() const { return edit_->toPlainText().toStdString(); }

void TextArea::SetText(const std::string& text) { edit_->setPlainText(QString::fromStdString(text)); }

bool TextArea::ReadOnly() const { return edit_->isReadOnly(); }

void TextArea::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

}  // namespace fw
