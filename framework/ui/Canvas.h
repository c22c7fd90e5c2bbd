#pragma once
#include <memory>

#include "framework/ui/Control.h"
#include "framework/ui/Picture.h"

class QWidget;

namespace fw {

// A drawing area that shows its backdrop picture at its top-left corner.
class Canvas : public Control {
 public:
  Canvas(QWidget* parent, std::string name, int index = -1);

  void SetBackdrop(std::shared_ptr<Picture> picture);
  const std::shared_ptr<Picture>& Backdrop() const { return backdrop_; }

 private:
  std::shared_ptr<Picture> backdrop_;
};

}  // namespace fw
