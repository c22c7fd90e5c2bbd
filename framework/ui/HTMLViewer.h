#pragma once
#include <string>

#include "framework/files/FolderItem.h"
#include "framework/ui/Control.h"

class QWidget;
class QTextBrowser;

namespace fw {

// Shows an HTML page. Pages come from setup files, so the viewer is inert: it fetches nothing
// from the network, runs no script and never moves to another page. Clicking an http or https
// link opens it in the default browser; any other link does nothing.
class HTMLViewer : public Control {
 public:
  HTMLViewer(QWidget* parent, std::string name, int index = -1);

  // Shows `html`; relative references in it resolve against `base`, which need not exist.
  void LoadPage(const std::string& html, const FolderItem& base);

  // The page's text as a person reads it.
  std::string Text() const override;

 private:
  QTextBrowser* browser_;
};

}  // namespace fw
