#include "framework/ui/HTMLViewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <optional>
#include <string>

#include "framework/files/BoundedRead.h"
#include "framework/ui/Desktop.h"

namespace fw {
namespace {

// Far more than any picture or style sheet of a setup's notes.
constexpr size_t kMaxResourceBytes = size_t{16} << 20;

// The bytes of the regular file at `path`, when it is one of at most kMaxResourceBytes, reached
// without a link in its last component; else none. Opened without blocking: a FIFO would never
// answer, and a device such as /dev/zero would never end.
QByteArray RegularFileBytes(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  const std::optional<std::string> bytes = ReadWithin(fd, kMaxResourceBytes);
  ::close(fd);
  if (!bytes) return {};
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

// The picture `bytes` hold, else an empty 1 x 1 one: never a null image.
QImage PictureOrPlaceholder(const QByteArray& bytes) {
  QImage picture = QImage::fromData(bytes);
  if (picture.isNull()) {
    picture = QImage(1, 1, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
  }
  return picture;
}

class PageView : public QTextBrowser {
 public:
  explicit PageView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
      const QUrl target = base.resolved(link);
      if (target.scheme() == "http" || target.scheme() == "https") ShowURL(target.toString().toStdString());
    });
  }

  QUrl base;

 protected:
  // Images, style sheets and anything else a page refers to: local regular files only. The answer
  // is never a null variant, for which the document would read the file itself. A picture is
  // always answered with an image: for any other answer, or a null image, the toolkit's image
  // handler opens the file itself, by the name the page gave, blocking and through links.
  QVariant loadResource(int type, const QUrl& name) override {
    const QUrl target = base.resolved(name);
    const QByteArray bytes = target.isLocalFile() ? RegularFileBytes(target.toLocalFile()) : QByteArray();
    if (type == QTextDocument::ImageResource) return QVariant(PictureOrPlaceholder(bytes));
    return QVariant(bytes);
  }
};

}  // namespace

HTMLViewer::HTMLViewer(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new PageView(parent)), browser_(static_cast<QTextBrowser*>(Widget())) {}

void HTMLViewer::LoadPage(const std::string& html, const FolderItem& base) {
  static_cast<PageView*>(browser_)->base = QUrl::fromLocalFile(QString::fromStdString(base.FsPath().string()));
  browser_->setHtml(QString::fromStdString(html));
}

std::string HTMLViewer::Text() const { return browser_->toPlainText().toStdString(); }

}  // namespace fw
