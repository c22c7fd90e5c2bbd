#pragma once
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace httplib {
class Server;
}

namespace testsupport {

// What the server saw of the last request.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;
  std::string userAgent;
  bool hasContentLength = false;
};

// A real HTTP server on 127.0.0.1 in this process, at a free port, serving until destroyed.
// Routes: /status/<code>?body=<text> answers that code with that body, /bytes answers every
// byte value 0..255 in order, /empty answers 200 with no body, /echo answers the request body,
// /slow/<ms> answers "late" after that many milliseconds, /redirect?to=<url> answers 302, and
// /files/<name> answers what Serve gave for it (404 with an empty body for anything else).
class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string Url(const std::string& pathAndQuery) const;
  SeenRequest LastRequest() const;
  // Answers GET `path` ("/files/<name>") with `status` and exactly `body`.
  void Serve(const std::string& path, std::string body, int status = 200);
  int SlowAnswersSent() const;

 protected:
  // For the TLS server: serve with this server instead.
  HttpServer(std::unique_ptr<httplib::Server> server, std::string scheme);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  std::future<void> ended_;  // ready once the accept loop has returned
  mutable std::mutex mutex_;
  SeenRequest last_;
  int slowAnswers_ = 0;
  std::map<std::string, std::pair<int, std::string>> files_;
};

// The same routes over https with a self-signed certificate for 127.0.0.1, made for this run.
class HttpsServer : public HttpServer {
 public:
  HttpsServer() : HttpsServer(std::make_shared<TempFolder>()) {}
  const std::string& CertificatePem() const { return certificatePem_; }

 private:
  explicit HttpsServer(std::shared_ptr<TempFolder> folder);
  std::shared_ptr<TempFolder> folder_;
  std::string certificatePem_;
};

// A port that takes connections and requests (the kernel's backlog) and never answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string Url() const;

 private:
  int fd_;
  int port_;
};

// A raw HTTP server on 127.0.0.1 that answers one request with `head` (status line and header
// lines, without the blank line that ends them) and then sends `body`, once or over and over,
// at most `bytesPerSecond` (0: as fast as it can), until the client closes the connection.
class StreamingServer {
 public:
  struct Answer {
    std::string head;
    std::string body;
    bool endless = false;
    uint64_t bytesPerSecond = 0;
  };
  explicit StreamingServer(Answer answer);
  ~StreamingServer();
  StreamingServer(const StreamingServer&) = delete;
  StreamingServer& operator=(const StreamingServer&) = delete;

  std::string Url() const;
  uint64_t BodyBytesSent() const { return sent_; }
  // The request's head as received; empty until a request came.
  std::string RequestHead() const;
  // Waits (30 s at most) until the client has closed the connection; false when it has not.
  bool ClientClosed();

 private:
  void Serve();
  bool SendBody(int client);

  Answer answer_;
  int fd_;
  int port_;
  std::atomic<uint64_t> sent_{0};
  std::atomic<bool> stopping_{false};
  std::promise<void> closedPromise_;
  std::future<void> closed_;
  mutable std::mutex mutex_;
  std::string requestHead_;
  std::thread thread_;
};

// A gzip stream of `zeros` zero bytes: a small body that decodes to a huge one.
std::string GzipOfZeros(uint64_t zeros);

// The most that the kernel's buffers of one TCP connection on this machine may hold of what one end
// sent and the other has not read: the largest receive buffer and the largest send buffer they may
// grow to (net.ipv4.tcp_rmem and tcp_wmem).
uint64_t LoopbackBytesInFlight();

// A URL on 127.0.0.1 at a port where nothing listens.
std::string RefusedUrl();

}  // namespace testsupport
