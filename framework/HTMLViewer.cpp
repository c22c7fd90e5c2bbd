/*
 * Shows HTML text in a read-only browser widget and resolves its links and resources against a
 * base set by LoadPage. A clicked link opens through ShowURL only when it resolves to http or
 * https. Resources such as images load only from local files.
 */
#include "framework/HTMLViewer.h"

#include <QTextBrowser>
#include <QUrl>

#include "framework/Desktop.h"

namespace fw {
namespace {

class PageView : public QTextBrowser {
 public:
  explicit PageView(QWidget* parent) : QTextBrowser(parent) {
    // Link following is off so every click reaches the anchorClicked handler below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
      const QUrl target = base.resolved(link);
      if (target.scheme() == "http" || target.scheme() == "https") ShowURL(target.toString().toStdString());
    });
  }

  QUrl base;

 protected:
  // Images, style sheets and anything else a page refers to: local files only.
  QVariant loadResource(int type, const QUrl& name) override {
    const QUrl target = base.resolved(name);
    if (!target.isLocalFile()) return {};
    return QTextBrowser::loadResource(type, target);
  }
};

}  // namespace

HTMLViewer::HTMLViewer(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new PageView(parent)), browser_(static_cast<QTextBrowser*>(Widget())) {}

void HTMLViewer::LoadPage(const std::string& html, const FolderItem& base) {
  // Set before setHtml so the page's relative references resolve against it.
  static_cast<PageView*>(browser_)->base = QUrl::fromLocalFile(QString::fromStdString(base.FsPath().string()));
  browser_->setHtml(QString::fromStdString(html));
}

std::string HTMLViewer::Text() const { return browser_->toPlainText().toStdString(); }

}  // namespace fw
