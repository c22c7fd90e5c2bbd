#include "framework/ui/Label.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include "framework/ui/ShownText.h"

namespace fw {
namespace {

class ClickableLabel : public QLabel {
 public:
  ClickableLabel(QWidget* parent, Label* owner) : QLabel(parent), owner_(owner) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (owner_->MouseDown) {
      const QPoint at = event->position().toPoint();
      owner_->MouseDown(at.x(), at.y());
    }
    QLabel::mousePressEvent(event);
  }
  // A multi-line label breaks a word too long for a line (a path, say) instead of cutting it.
  void paintEvent(QPaintEvent* event) override {
    if (!wordWrap()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(contentsRect()), text(), option);
  }

 private:
  Label* owner_;
};

}  // namespace

Label::Label(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new ClickableLabel(parent, this)), label_(static_cast<QLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::SetText(const std::string& text) {
  text_ = text;
  label_->setText(ShownText(text));
}

void Label::SetMultiline(bool multiline) { label_->setWordWrap(multiline); }

void Label::SetAlignment(Alignment alignment) {
  alignment_ = alignment;
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment == Alignment::Center) horizontal = Qt::AlignHCenter;
  if (alignment == Alignment::Right) horizontal = Qt::AlignRight;
  label_->setAlignment(horizontal | Qt::AlignTop);
}

void Label::SetTextColor(int red, int green, int blue) {
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, QColor(red, green, blue));
  label_->setPalette(palette);
}

void Label::SetUnderline(bool underline) {
  QFont font = label_->font();
  font.setUnderline(underline);
  label_->setFont(font);
}

void Label::SetTextSize(int size) {
  // Design sizes are in points of a 72-dpi layout, where a point is a pixel; as toolkit points
  // they would grow by a third at 96 dpi and no longer fit their label.
  QFont font = label_->font();
  font.setPixelSize(size);
  label_->setFont(font);
}

}  // namespace fw
