#include "framework/net/HTTPSocket.h"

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
#include <algorithm>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>

#include "framework/base/TestHooks.h"
#include "framework/net/ResponseBody.h"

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

uint64_t& BodyBound() {
  static uint64_t bound = HTTPSocket::kMaxBodyBytes;
  return bound;
}

// One request on the wire, from its start on the main thread to its event or its disconnection.
struct Transfer {
  std::shared_ptr<HTTPSocket> socket;
  QNetworkReply* reply = nullptr;
  std::vector<QMetaObject::Connection> handlers;
  ResponseBody body;
  int64_t announced = -1;
};

// Errors that only stand for the HTTP status of a complete response (404, 500, ...). The same
// content numbers also report a body the toolkit could not handle, which is a failure.
bool IsStatusError(QNetworkReply::NetworkError error, const QVariant& status) {
  const int code = error;
  const bool statusNumber = (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError ||
                            (code >= 401 && code <= 499);
  return statusNumber && status.toInt() >= 400;
}

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// What the toolkit may hold of a body before it waits for us to read.
constexpr qint64 kReadBuffer = qint64{256} << 10;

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
    for (const auto& transfer : transfers_) transfer->reply->disconnect();
    transfers_.clear();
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

  void Disconnect(const HTTPSocket& socket) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(pending_, [&socket](const Outgoing& outgoing) { return outgoing.socket.get() == &socket; });
    }
    std::vector<std::shared_ptr<Transfer>> ending;
    for (const auto& transfer : transfers_) {
      if (transfer->socket.get() == &socket) ending.push_back(transfer);
    }
    for (const auto& transfer : ending) End(*transfer);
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
    // Asked for, a content encoding would be decoded here: a small compressed body could
    // expand without bound. Unasked, whatever the server sends stays its bytes.
    if (!request.hasRawHeader("Accept-Encoding")) request.setRawHeader("Accept-Encoding", "identity");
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

    reply->setReadBufferSize(kReadBuffer);
    auto transfer = std::make_shared<Transfer>();
    transfer->socket = std::move(outgoing.socket);
    transfer->reply = reply;
    transfers_.push_back(transfer);
    transfer->handlers = {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, transfer] { Announced(transfer); }),
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, transfer] { Collect(transfer); }),
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, transfer] {
                           if (Collect(transfer)) Finish(transfer);
                         }),
    };
  }

  void Announced(const std::shared_ptr<Transfer>& transfer) {
    bool known = false;
    const qlonglong length = transfer->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    transfer->announced = known && length >= 0 ? length : -1;
    if (transfer->announced > 0 && static_cast<uint64_t>(transfer->announced) > BodyBound()) {
      Fail(transfer, QNetworkReply::UnknownContentError, TooLong());
      return;
    }
    transfer->body.Expect(transfer->announced);
  }

  // Reading as data arrives keeps the toolkit's buffer small; it goes straight into the body.
  // False when the transfer has ended here.
  bool Collect(const std::shared_ptr<Transfer>& transfer) {
    QNetworkReply& reply = *transfer->reply;
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) return true;
    ResponseBody& body = transfer->body;
    if (body.Size() + static_cast<uint64_t>(available) > BodyBound()) {
      Fail(transfer, QNetworkReply::UnknownContentError, TooLong());
      return false;
    }
    try {
      char* room = body.Room(static_cast<size_t>(available));
      const qint64 got = reply.read(room, available);
      body.Commit(room, static_cast<size_t>(got > 0 ? got : 0));
    } catch (const std::bad_alloc&) {
      // A body that cannot be held is a page without its block.
      Deliver(transfer, nullptr);
      return false;
    }
    transfer->socket->Event_ReceiveProgress(static_cast<int64_t>(body.Size()), transfer->announced);
    return Live(*transfer);
  }

  void Finish(const std::shared_ptr<Transfer>& transfer) {
    QNetworkReply& reply = *transfer->reply;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    if (status.isValid() && (error == QNetworkReply::NoError || IsStatusError(error, status))) {
      Deliver(transfer, std::make_unique<std::string>(transfer->body.Take()));
    } else {
      Fail(transfer, error, reply.errorString().toStdString());
    }
  }

  void Deliver(const std::shared_ptr<Transfer>& transfer, ByteBlock content) {
    const QNetworkReply& reply = *transfer->reply;
    const std::string url = reply.url().toString().toStdString();
    const int64_t status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
    End(*transfer);
    transfer->socket->Event_PageReceived(url, status, std::move(content));
  }

  void Fail(const std::shared_ptr<Transfer>& transfer, int64_t number, const std::string& message) {
    End(*transfer);
    transfer->socket->Event_Error(RuntimeException{number, message});
  }

  bool Live(const Transfer& transfer) const {
    return std::any_of(transfers_.begin(), transfers_.end(), [&](const auto& live) { return live.get() == &transfer; });
  }

  // No handler of this transfer runs again; the connection closes and the body is freed now.
  // The caller holds the transfer.
  void End(Transfer& transfer) {
    std::erase_if(transfers_, [&](const auto& live) { return live.get() == &transfer; });
    // Only our handlers go: the toolkit's own connections carry the abort to its transfer thread.
    for (const QMetaObject::Connection& handler : transfer.handlers) QObject::disconnect(handler);
    QNetworkReply* reply = transfer.reply;
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
    transfer.body.Release();
  }

  static std::string TooLong() { return "The response body is longer than " + std::to_string(BodyBound()) + " bytes"; }

  int eventFd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::vector<std::shared_ptr<Transfer>> transfers_;  // in flight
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

void HTTPSocket::Disconnect() {
  if (Dispatcher()) Dispatcher()->Disconnect(*this);
}

void HTTPSocket::Event_PageReceived(const std::string&, int64_t, ByteBlock) {}
void HTTPSocket::Event_Error(const RuntimeException&) {}
void HTTPSocket::Event_ReceiveProgress(int64_t, int64_t) {}

void SetMaxBodyBytesForTests(uint64_t bytes) { BodyBound() = bytes; }

void TrustCertificateForTests(const std::string& pem) {
  TrustedForTests().append(QSslCertificate::fromData(Bytes(pem), QSsl::Pem));
  if (Dispatcher()) Dispatcher()->ForgetConnections();
}

namespace {
const testhooks::OnReset kReset([] {
  TrustedForTests().clear();
  BodyBound() = HTTPSocket::kMaxBodyBytes;
  if (Dispatcher()) Dispatcher()->ForgetConnections();
});
}  // namespace

namespace detail {
void ShutDownNetwork() { Dispatcher().reset(); }
}  // namespace detail

}  // namespace fw
