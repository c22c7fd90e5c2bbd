/*
 * Tests the text controls and the HTML viewer with real Qt widgets. One read-only text area must
 * show markup literally and keep both Tab and typing from changing it. Several viewer tests load
 * pages with HTMLViewer::LoadPage and check what the page may fetch or follow. A loopback TCP
 * listener would see any network fetch. Pixel counts of the rendered viewport show whether a local
 * picture was drawn. The desktop recorder shows which link clicks were handed out.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/HTMLViewer.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/TextArea.h"
#include "framework/ui/Window.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TempFolder.h"

namespace {

// The area and the viewer share the same bounds, so each test hides the one it does not look at.
class TextWindow : public fw::Window {
 public:
  TextWindow() {
    SetSize(400, 300);
    auto& area = AddControl<fw::TextArea>("Area");
    area.SetBounds(10, 10, 380, 200);
    area.SetReadOnly(true);
    area.SetAcceptTabs(true);
    AddControl<fw::HTMLViewer>("Page").SetBounds(10, 10, 380, 200);
    AddControl<fw::PushButton>("OK").SetBounds(300, 260, 80, 20);
  }
  fw::TextArea& Area() const { return ControlAs<fw::TextArea>("Area"); }
  fw::HTMLViewer& Page() const { return ControlAs<fw::HTMLViewer>("Page"); }
  // Relies on the viewer's widget being a QTextBrowser; the picture and link tests reach into it
  // through this.
  QTextBrowser& Browser() const { return *static_cast<QTextBrowser*>(Page().Widget()); }
};

// The area is read-only but accepts tabs. So Tab should be taken by the area rather than move the
// focus, and neither Tab nor typing may change the text.
TEST(TextArea, ShowsMarkupAsTypedAndKeepsTabAndTypingFromChangingIt) {
  TextWindow window;
  window.Page().SetVisible(false);
  window.Show();
  const std::string text = "<b>Terms</b>\n<HTM>1. &amp; more\tcolumns";
  window.Area().SetText(text);
  QWidget* area = window.Area().Widget();
  area->setFocus();
  QTest::keyClick(area, Qt::Key_Tab);
  QTest::keyClicks(area, "typed");
  EXPECT_EQ(window.Widget()->focusWidget(), area) << "Tab moved the focus out of the area";
  EXPECT_EQ(window.Area().Text(), text);
  // The one newline in the text makes two blocks, and the tab and the markup stay inside them as
  // plain characters.
  EXPECT_EQ(static_cast<QPlainTextEdit*>(area)->document()->blockCount(), 2);
}

// A TCP listener on 127.0.0.1: any fetch the viewer made would connect to it.
class Listener {
 public:
  // The address is zeroed, so the port is 0 and the system picks a free one. getsockname then
  // reads back the port actually bound.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // A connection attempt makes the listening socket readable. Polling for up to 200 ms catches a
  // fetch the viewer started shortly before.
  bool ConnectionWaiting() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 200) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

// The page tries every way of loading from the network: a linked and an imported stylesheet, an
// external and an inline script, a background image and an img tag.
TEST(HTMLViewer, FetchesNothingFromTheNetworkAndRunsNoScript) {
  Listener server;
  testsupport::TempFolder folder;
  TextWindow window;
  std::string page = "<html><head><link rel=stylesheet href=\"" + server.Url("/style.css") + "\">";
  page += "<style>@import url(\"" + server.Url("/import.css") + "\");</style>";
  page += "<script src=\"" + server.Url("/script.js") + "\"></script>";
  page += "<script>document.write('script ran')</script></head>";
  page += "<body style=\"background-image: url(" + server.Url("/back.png") + ")\">";
  page += "<p>Notes</p><img src=\"" + server.Url("/picture.png") + "\"></body></html>";
  window.Page().LoadPage(page, fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));
  window.Show();
  window.Widget()->grab();  // lays out and paints the whole page
  QCoreApplication::processEvents();
  // No fetch reached the listener, and the inline script's document.write left no trace in the
  // text.
  EXPECT_FALSE(server.ConnectionWaiting());
  EXPECT_EQ(window.Page().Text().find("script ran"), std::string::npos);
  EXPECT_NE(window.Page().Text().find("Notes"), std::string::npos);
}

// "dot.png" is relative, so it must resolve against the folder holding the base item. The item
// "new-item" itself is never made.
TEST(HTMLViewer, RelativeReferencesResolveAgainstTheBaseItem) {
  testsupport::TempFolder folder;
  QImage dot(7, 5, QImage::Format_RGB32);
  dot.fill(Qt::red);
  dot.save(QString::fromStdString((folder.Path() / "dot.png").string()));
  TextWindow window;
  window.Page().LoadPage("<html><img src=\"dot.png\"></html>",
                         fw::FolderItem(testsupport::SystemPath(folder.Path() / "new-item")));
  // The resource is looked up under the URL as written on the page, which is how the document
  // cached it.
  const QVariant image = window.Browser().document()->resource(QTextDocument::ImageResource, QUrl("dot.png"));
  ASSERT_TRUE(image.isValid());
  EXPECT_EQ(image.value<QImage>().size(), QSize(7, 5));
}

// What the viewer shows of a page, as a person sees it.
QImage Rendered(const TextWindow& window) {
  // The image is converted to RGB32 so that pixel values compare directly with qRgb colours.
  return window.Browser().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts only exact matches. The 7 by 5 red dot drawn unscaled gives 35, and any smoothing would
// lower the count.
int PixelsOf(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  return count;
}

// A page's pictures come only from regular files of bounded size, reached without a link, and the
// toolkit never opens one itself: a device never ends and a FIFO without a writer never answers.
// Each file is named by its absolute path, as the toolkit would open it. A refused picture shows
// nothing: the page looks as it does without it.
TEST(HTMLViewer, PicturesAreReadOnlyFromRegularFilesOfBoundedSize) {
  testsupport::TempFolder folder;
  QImage dot(7, 5, QImage::Format_RGB32);
  dot.fill(Qt::red);
  for (const char* name : {"dot.png", "big.png"}) dot.save(QString::fromStdString((folder.Path() / name).string()));
  std::filesystem::resize_file(folder.Path() / "big.png", (16 << 20) + 1);  // a PNG reads past trailing bytes
  std::filesystem::create_symlink(folder.Path() / "dot.png", folder.Path() / "link.png");
  ASSERT_EQ(::mkfifo((folder.Path() / "pipe.png").c_str(), 0600), 0);
  folder.Write("words.png", "no picture");
  struct Case {
    std::filesystem::path src;
    bool shown;
  };
  // Only the plain regular file is shown. A link, a device, a FIFO, a file over the 16 MiB bound,
  // a non-picture and a folder are all refused.
  const Case cases[] = {
      {folder.Path() / "dot.png", true},
      {folder.Path() / "link.png", false},
      {"/dev/zero", false},
      {folder.Path() / "pipe.png", false},
      {folder.Path() / "big.png", false},
      {folder.Path() / "words.png", false},
      {folder.Path(), false},
  };
  // Hides the text area so that the viewport shows only the page.
  const auto page = [&folder](const std::string& body, TextWindow& window) {
    window.Area().SetVisible(false);
    window.Page().LoadPage("<html><p>Notes</p>" + body + "</html>",
                           fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));
    window.Show();
  };
  TextWindow plain;
  page("", plain);
  // The page without any picture, rendered once, is the reference a refused picture must match
  // pixel for pixel.
  const QImage withoutPicture = Rendered(plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    // A fresh watchdog for each case watches the FIFO, because each window loads its page anew.
    const testsupport::FifoWatchdog watchdog(folder.Path() / "pipe.png");
    TextWindow window;
    page("<img src=\"" + c.src.string() + "\">", window);
    const QImage rendered = Rendered(window);  // lays out and paints the page with its picture
    EXPECT_FALSE(watchdog.LetAReaderGo()) << "the page waited for a writer of the FIFO";
    const QVariant answer =
        window.Browser().document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(c.src)));
    // A refused picture still answers with an image, but a 1 by 1 one, so nothing visible is
    // drawn.
    EXPECT_EQ(answer.value<QImage>().size(), c.shown ? dot.size() : QSize(1, 1));
    EXPECT_EQ(rendered == withoutPicture, !c.shown);
    EXPECT_EQ(PixelsOf(rendered, qRgb(255, 0, 0)), c.shown ? 7 * 5 : 0);
    // "Notes" starting the text shows that no alt text or placeholder was put before it.
    EXPECT_EQ(window.Page().Text().find("Notes"), 0u);
  }
}

// Only http and https links are handed to the desktop, with the scheme lowercased as the HTTPS
// case shows. Relative, file, mailto and javascript links are dropped, and no link replaces the
// page.
TEST(HTMLViewer, OnlyWebLinksLeaveThePageAndNoneNavigatesInIt) {
  struct Case {
    const char* href;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"http://example.test/page?a=1", {"http://example.test/page?a=1"}},
      {"HTTPS://example.test/", {"https://example.test/"}},
      {"other.html", {}},
      {"file:///etc/passwd", {}},
      {"mailto:someone@example.test", {}},
      {"javascript:alert(1)", {}},
  };
  testsupport::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    // The recorder is reset for each case, so openedURLs holds only this click.
    fw::RecordDesktopForTests(true);
    // A real file for the relative link to reach, so navigating to it would change the page text.
    folder.Write("other.html", "<html>another page</html>");
    TextWindow window;
    window.Area().SetVisible(false);
    window.Page().LoadPage(std::string("<html><p>Read <a href=\"") + c.href + "\">the link</a> here.</p></html>",
                           fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));
    window.Show();
    QTextBrowser& browser = window.Browser();
    QTextCursor link = browser.document()->find("the link");
    // Placing the cursor two characters into the link puts the click point on the link text
    // itself, not at its edge.
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser.cursorRect(link).center();
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(fw::RecordedDesktop().openedURLs, c.opened);
    EXPECT_EQ(window.Page().Text(), "Read the link here.");
    // An empty source shows the browser never navigated, not even to the page's own file.
    EXPECT_TRUE(browser.source().isEmpty());
  }
}

}  // namespace
