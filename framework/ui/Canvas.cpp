/*
 * Backs a Canvas with a translucent widget that never takes focus and whose paint handler draws
 * the owner's backdrop at (0, 0). SetBackdrop stores the shared picture and schedules a repaint.
 */
#include "framework/ui/Canvas.h"

#include <QPainter>
#include <QWidget>

namespace fw {
namespace {

class CanvasWidget : public QWidget {
 public:
  CanvasWidget(QWidget* parent, const Canvas* owner) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // With no backdrop nothing is painted, so what lies behind shows through.
    if (!owner_->Backdrop()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, owner_->Backdrop()->Drawable());
  }

 private:
  const Canvas* owner_;
};

}  // namespace

Canvas::Canvas(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new CanvasWidget(parent, this)) {}

void Canvas::SetBackdrop(std::shared_ptr<Picture> picture) {
  backdrop_ = std::move(picture);
  Widget()->update();
}

}  // namespace fw
