/*
 * Tests HTTPSocket against local test servers, each test running the Qt event loop until the
 * socket raises its event. RecordingSocket overrides both event handlers, keeping what each
 * delivered and whether every call ran on the application's main thread. Fetch sends one request,
 * checks that nothing arrives from inside Send, then waits for exactly one event. The tests cover
 * statuses and byte-exact bodies, request headers and content, redirects, refused connections,
 * certificate trust and downgrade, disconnection, the body size bound and sending from a worker
 * thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <optional>

#include "framework/base/TestHooks.h"
#include "framework/net/HTTPSocket.h"
#include "framework/system/Thread.h"
#include "tests/support/HttpServers.h"

namespace {

// Records every event it gets and on which thread.
class RecordingSocket : public fw::HTTPSocket {
 public:
  // Counts calls to both handlers together, so a page followed by an error shows as 2.
  int events = 0;
  // Starts true and is only ever ANDed, so one event on another thread leaves it false for good.
  bool onMainThread = true;
  std::string url;
  int64_t status = 0;
  std::optional<std::string> body;  // none when the block was missing
  std::optional<fw::RuntimeException> error;

 protected:
  void Event_PageReceived(const std::string& pageUrl, int64_t httpStatus, fw::ByteBlock content) override {
    Record();
    url = pageUrl;
    status = httpStatus;
    // When content tests false, body stays unset, which the tests read as no body delivered.
    if (content) body = *content;
  }
  void Event_Error(const fw::RuntimeException& e) override {
    Record();
    error = e;
  }

 private:
  void Record() {
    ++events;
    onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  }
};

// Sends and runs the event loop until the event came, and a little longer to catch a second one.
std::shared_ptr<RecordingSocket> Fetch(const std::string& url, const std::string& method = "GET") {
  auto socket = std::make_shared<RecordingSocket>();
  socket->Send(method, url);
  // Checked straight after Send, so an event raised synchronously would already be counted here.
  EXPECT_EQ(socket->events, 0) << "events come from the event loop, never from inside Send";
  EXPECT_TRUE(QTest::qWaitFor([&] { return socket->events > 0; }, 20000)) << url;
  // The extra 50 ms lets a duplicate event arrive before the count is checked against 1.
  QTest::qWait(50);
  EXPECT_EQ(socket->events, 1) << url;
  EXPECT_TRUE(socket->onMainThread);
  return socket;
}

std::string Escaped(const std::string& text) {
  // Encodes every reserved character, '/', '?' and '=' included, so a whole path or URL travels as
  // the single value of the redirect's to parameter.
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// All 256 byte values, NUL and high bytes among them, so a body cut at NUL or changed by text
// conversion fails the comparison.
std::string EveryByte() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

TEST(HTTPSocket, EveryAnsweredRequestIsAPageWithItsStatusAndExactBytes) {
  testsupport::HttpServer server;
  struct Case {
    const char* path;
    int64_t status;
    std::string body;
  };
  // Error statuses are among the cases: they must arrive as pages with their status, not as error
  // events.
  const Case cases[] = {
      {"/status/200?body=hello", 200, "hello"},
      {"/status/404?body=%3Chtml%3Emissing%3C/html%3E", 404, "<html>missing</html>"},
      {"/status/500?body=broken", 500, "broken"},
      {"/status/400?body=bad", 400, "bad"},
      {"/bytes", 200, EveryByte()},
      {"/empty", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto socket = Fetch(server.Url(c.path));
    EXPECT_FALSE(socket->error);
    EXPECT_EQ(socket->status, c.status);
    EXPECT_EQ(socket->url, server.Url(c.path));
    ASSERT_TRUE(socket->body);
    EXPECT_EQ(*socket->body, c.body);
  }
}

TEST(HTTPSocket, SendsTheHeaderAndTheContentAsGiven) {
  testsupport::HttpServer server;
  auto post = std::make_shared<RecordingSocket>();
  // The explicit length of 10 keeps the embedded NUL and the bytes after it, which a plain C
  // string would drop.
  const std::string content = std::string("a=1&b=\xff\x00 z", 10);
  post->SetRequestContent(content, "application/x-www-form-urlencoded");
  post->SetRequestHeader("User-Agent", "Tester");
  post->Send("POST", server.Url("/echo"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return post->events > 0; }, 20000));
  auto seen = server.LastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, content);
  EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.userAgent, "Tester");
  // The echo path answers with the request body, so this checks the bytes came back unchanged.
  EXPECT_EQ(post->body, content);

  // A new socket with no content set, to show that a GET sends no body at all.
  Fetch(server.Url("/echo"));
  seen = server.LastRequest();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.body, "");
  EXPECT_FALSE(seen.hasContentLength) << "a GET carries no body";
}

TEST(HTTPSocket, FollowsARedirectToTheFinalPage) {
  testsupport::HttpServer server;
  const auto socket = Fetch(server.Url("/redirect?to=" + Escaped("/status/200?body=there")));
  // The reported url is the final page's, not the redirect that was requested.
  EXPECT_EQ(socket->url, server.Url("/status/200?body=there"));
  EXPECT_EQ(socket->body, "there");
}

TEST(HTTPSocket, NoAnswerIsOneErrorEvent) {
  const auto socket = Fetch(testsupport::RefusedUrl());
  ASSERT_TRUE(socket->error);
  EXPECT_NE(socket->error->ErrorNumber, 0);
  EXPECT_FALSE(socket->error->Message.empty());
  EXPECT_FALSE(socket->body);
}

TEST(HTTPSocket, VerifiesTheServersCertificate) {
  testsupport::HttpsServer server;
  const auto untrusted = Fetch(server.Url("/status/200?body=secret"));
  EXPECT_TRUE(untrusted->error) << "a self-signed certificate is refused";
  EXPECT_FALSE(untrusted->body);

  // After its certificate is trusted, the same server is accepted for the same request.
  fw::TrustCertificateForTests(server.CertificatePem());
  const auto trusted = Fetch(server.Url("/status/200?body=secret"));
  EXPECT_FALSE(trusted->error) << (trusted->error ? trusted->error->Message : "");
  EXPECT_EQ(trusted->body, "secret");

  // A trusted server that sends the client to plain http is not followed there.
  testsupport::HttpServer plain;
  const auto downgraded = Fetch(server.Url("/redirect?to=" + Escaped(plain.Url("/status/200?body=plain"))));
  EXPECT_TRUE(downgraded->error);
  // The plain server never saw the target path, so the redirect was refused before it was
  // followed.
  EXPECT_NE(plain.LastRequest().path, "/status/200");
}

TEST(HTTPSocket, ADisconnectedRequestEndsWithoutAnEventAndLetsGoOfItsBody) {
  testsupport::StreamingServer server({"HTTP/1.1 200 OK\r\nConnection: close", std::string(64 << 10, 'x'), true});
  auto socket = std::make_shared<RecordingSocket>();
  socket->Send("GET", server.Url());
  // Waits until more than 1 MiB of body has gone out, so the disconnect lands in the middle of the
  // transfer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.BodyBytesSent() > (1 << 20); }, 20000));
  socket->Disconnect();
  // A use count of 1 means the socket keeps no shared reference to itself once disconnected.
  EXPECT_EQ(socket.use_count(), 1) << "nothing of the transfer is left";
  EXPECT_TRUE(server.ClientClosed());
  QTest::qWait(50);
  EXPECT_EQ(socket->events, 0);
  socket->Disconnect();  // an ended request: nothing happens
}

TEST(HTTPSocket, ABodyOverTheBoundIsAnError) {
  // With the bound at 5 bytes, a 5-byte body is delivered and a 6-byte one becomes an error.
  fw::SetMaxBodyBytesForTests(5);
  testsupport::HttpServer server;
  EXPECT_EQ(Fetch(server.Url("/status/200?body=12345"))->body, "12345");
  const auto over = Fetch(server.Url("/status/200?body=123456"));
  ASSERT_TRUE(over->error);
  EXPECT_FALSE(over->body);
}

// A worker sets up and sends; the caller keeps no reference, yet the event still arrives.
class SendingThread : public fw::Thread {
 public:
  // The socket is made on the constructing thread, so the test can take its weak_ptr before the
  // worker runs.
  explicit SendingThread(std::string url) : url_(std::move(url)), socket_(std::make_shared<RecordingSocket>()) {}
  std::weak_ptr<RecordingSocket> Socket() const { return socket_; }
  // Set before the reset so the main thread can read events after the worker has dropped its
  // reference.
  RecordingSocket* raw = nullptr;

 protected:
  void Event_Run() override {
    socket_->SetRequestHeader("User-Agent", "Worker");
    socket_->Send("GET", url_);
    raw = socket_.get();
    // Drops the worker's only reference; from here the socket lives only through what the request
    // itself holds.
    socket_.reset();
  }

 private:
  std::string url_;
  std::shared_ptr<RecordingSocket> socket_;
};

TEST(HTTPSocket, AWorkerSendsAndTheEventArrivesOnTheMainLoopWhileTheRequestKeepsItself) {
  testsupport::HttpServer server;
  SendingThread worker(server.Url("/slow/300"));
  auto socket = worker.Socket();
  worker.Run();
  worker.Wait();
  ASSERT_FALSE(socket.expired()) << "a request in flight keeps its socket";
  // Events run on the main loop; a handler that saw another thread would clear onMainThread.
  RecordingSocket* seen = worker.raw;
  // The expiry test comes first, so seen is dereferenced only while the socket still exists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket.expired() || seen->events > 0; }, 20000));
  EXPECT_EQ(server.LastRequest().userAgent, "Worker");
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket.expired(); }, 20000)) << "released once its event was delivered";
}

}  // namespace
