/*
 * A one-line edit control whose value, hint and masking go straight to the toolkit's line edit.
 * Text gives what a person reads: the value itself, or one bullet per character when the field is
 * masked.
 */
#include "framework/ui/TextField.h"

#include <QLineEdit>

namespace fw {

TextField::TextField(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new QLineEdit(parent)), edit_(static_cast<QLineEdit*>(Widget())) {}

std::string TextField::Value() const { return edit_->text().toStdString(); }
void TextField::SetValue(const std::string& text) { edit_->setText(QString::fromStdString(text)); }
void TextField::SetHint(const std::string& hint) { edit_->setPlaceholderText(QString::fromStdString(hint)); }
std::string TextField::Hint() const { return edit_->placeholderText().toStdString(); }

void TextField::SetMasked(bool masked) { edit_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }
bool TextField::Masked() const { return edit_->echoMode() != QLineEdit::Normal; }

std::string TextField::Text() const {
  if (!Masked()) return Value();
  std::string bullets;
  // The count is taken in UTF-16 units, so a character outside the Basic Multilingual Plane gives
  // two bullets.
  for (qsizetype i = 0; i < edit_->text().size(); ++i) bullets += "\u2022";
  return bullets;
}

}  // namespace fw
