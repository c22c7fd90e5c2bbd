#include "framework/HTTPSocket.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>

#include "framework/LargeBuffer.h"
#include "framework/TestHooks.h"

namespace fw {

namespace {

QList<QSslCertificate>& TrustedForTests() {
  static QList<QSslCertificate> certificates;
  return certificates;
}

// One send, as set up by the thread that sent it.
struct Outgoing {
  std::shared_ptr<HTTPSocket> socket;
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::pair<std::string, std::string>> content;
};

// What arrives of one response on the main thread.
struct Incoming {
  std::string body;
  bool tooLarge = false;
};

// Errors that only stand for the HTTP status of a complete response (404, 500, ...).
bool IsStatusError(QNetworkReply::NetworkError error) {
  const int code = error;
  return (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError ||
         (code >= 401 && code <= 499);
}

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Owns the network objects on the main thread and takes sends from any thread. The queue's own
// lock, not the toolkit's event queue, orders what a sender wrote before the main thread reads it.
class HTTPDispatcher {
 public:
  HTTPDispatcher() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (eventFd_ < 0) throw std::runtime_error("eventfd failed");
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  }
  ~HTTPDispatcher() {
    if (manager_) {
      for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) reply->disconnect();
    }
    manager_.reset();
    notifier_.reset();
    ::close(eventFd_);
  }

  // Connections keep what their handshake verified; a changed trust must not meet them.
  void ForgetConnections() {
    if (manager_) manager_->clearConnectionCache();
  }

  void Push(Outgoing outgoing) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(outgoing));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
  }

 private:
  void Drain() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    std::deque<Outgoing> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(pending_);
    }
    for (Outgoing& outgoing : ready) Start(std::move(outgoing));
  }

  void Start(Outgoing outgoing) {
    if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(QString::fromUtf8(outgoing.url)));
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : outgoing.headers) request.setRawHeader(Bytes(name), Bytes(value));
    if (outgoing.content) request.setRawHeader("Content-Type", Bytes(outgoing.content->second));
    if (!TrustedForTests().isEmpty()) {
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.addCaCertificates(TrustedForTests());
      request.setSslConfiguration(tls);
    }
    const QByteArray method = Bytes(outgoing.method);
    const QByteArray body = outgoing.content ? Bytes(outgoing.content->first) : QByteArray();
    QNetworkReply* reply = nullptr;
    if (method == "GET" && !outgoing.content) {
      reply = manager_->get(request);
    } else if (method == "POST") {
      reply = manager_->post(request, body);
    } else {
      reply = manager_->sendCustomRequest(request, method, body);
    }

    reply->setReadBufferSize(256 << 10);
    auto incoming = std::make_shared<Incoming>();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, incoming] { Reserve(*reply, *incoming); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, incoming] { Collect(*reply, *incoming); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, incoming, socket = std::move(outgoing.socket)] {
                       reply->disconnect();
                       reply->deleteLater();
                       Collect(*reply, *incoming);
                       Finish(*reply, *incoming, *socket);
                     });
  }

  // The announced length is outside input: it only sizes the buffer when memory allows.
  static void Reserve(QNetworkReply& reply, Incoming& incoming) {
    bool known = false;
    const qlonglong length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || length <= 0 || incoming.tooLarge) return;
    try {
      incoming.body.reserve(static_cast<size_t>(length));
    } catch (const std::exception&) {
      return;
    }
    // Filling a large body costs mostly page faults; huge pages take 512 times fewer.
    AdviseLargeBuffer(incoming.body.data(), incoming.body.capacity());
  }

  // Reading as data arrives keeps the toolkit's buffer small; it goes straight into the body.
  static void Collect(QNetworkReply& reply, Incoming& incoming) {
    if (incoming.tooLarge) return;
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) return;
    try {
      const size_t held = incoming.body.size();
      incoming.body.resize(held + static_cast<size_t>(available));
      const qint64 got = reply.read(incoming.body.data() + held, available);
      incoming.body.resize(held + static_cast<size_t>(got > 0 ? got : 0));
    } catch (const std::exception&) {
      incoming.tooLarge = true;
      incoming.body = std::string();
      reply.abort();
    }
  }

  static void Finish(QNetworkReply& reply, Incoming& incoming, HTTPSocket& socket) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    if (status.isValid() && (error == QNetworkReply::NoError || IsStatusError(error) || incoming.tooLarge)) {
      ByteBlock content;
      if (!incoming.tooLarge) content = std::make_unique<std::string>(std::move(incoming.body));
      socket.Event_PageReceived(reply.url().toString().toStdString(), status.toLongLong(), std::move(content));
      return;
    }
    socket.Event_Error(RuntimeException{error, reply.errorString().toStdString()});
  }

  int eventFd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::mutex mutex_;
  std::deque<Outgoing> pending_;
};

namespace {
std::unique_ptr<HTTPDispatcher>& Dispatcher() {
  static std::unique_ptr<HTTPDispatcher> dispatcher;
  return dispatcher;
}
}  // namespace

HTTPSocket::HTTPSocket() {
  // The first socket is made on the main thread, so the network objects are the main thread's.
  if (!Dispatcher()) Dispatcher() = std::make_unique<HTTPDispatcher>();
}

HTTPSocket::~HTTPSocket() = default;

void HTTPSocket::SetRequestHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers_) {
    if (QByteArray::fromStdString(header.first).compare(Bytes(name), Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

void HTTPSocket::SetRequestContent(const std::string& data, const std::string& mimeType) {
  content_.emplace(data, mimeType);
}

void HTTPSocket::Send(const std::string& method, const std::string& url) {
  Dispatcher()->Push(Outgoing{shared_from_this(), method, url, headers_, content_});
}

void HTTPSocket::Event_PageReceived(const std::string&, int64_t, ByteBlock) {}
void HTTPSocket::Event_Error(const RuntimeException&) {}

void TrustCertificateForTests(const std::string& pem) {
  TrustedForTests().append(QSslCertificate::fromData(Bytes(pem), QSsl::Pem));
  if (Dispatcher()) Dispatcher()->ForgetConnections();
}

namespace {
const testhooks::OnReset kReset([] {
  TrustedForTests().clear();
  if (Dispatcher()) Dispatcher()->ForgetConnections();
});
}  // namespace

namespace detail {
void ShutDownNetwork() { Dispatcher().reset(); }
}  // namespace detail

}  // namespace fw
