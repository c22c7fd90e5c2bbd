/*
 * Test HTTP servers on 127.0.0.1. HttpServer wraps an httplib server whose routes record the last
 * request; its accept loop runs on its own thread, which must start and stop within a deadline or
 * the run aborts. HttpsServer hands it a TLS server whose certificate openssl makes in a temporary
 * folder. SilentServer only binds and listens. StreamingServer accepts one connection on its own
 * thread, reads the request head, and writes the answer at a paced rate, polling in short slices
 * so that the destructor's stop flag ends it.
 */
#include "tests/support/HttpServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// Binds port 0 on loopback so that the kernel picks a free port, then reads that port back with
// getsockname and returns it in host order.
int BindLoopback(int fd) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind failed");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Runs a program found on the PATH with its output discarded, and throws unless it exits with
// status 0; a failed exec shows up as status 127.
void RunOrThrow(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

// Bounds the server thread's start and end, so that a fault there fails the run instead of hanging it.
constexpr auto kServerDeadline = std::chrono::seconds(30);

// Ends the whole process with a message, since a server thread that never ended cannot be joined.
[[noreturn]] void Abandon(const char* what) {
  std::fprintf(stderr, "test HTTP server %s within %lld s\n", what, static_cast<long long>(kServerDeadline.count()));
  std::abort();
}

}  // namespace

HttpServer::HttpServer() : HttpServer(std::make_unique<httplib::Server>(), "http") {}

HttpServer::HttpServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : server_(std::move(server)), scheme_(std::move(scheme)) {
  auto& s = *server_;
  // One request per connection, so that stopping never waits for an idle keep-alive.
  s.set_keep_alive_max_count(1);
  // Recorded before the answer is written, so a client that has its answer always finds its request here.
  s.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(mutex_);
    last_ = SeenRequest{request.method,
                        request.path,
                        request.body,
                        request.get_header_value("Content-Type"),
                        request.get_header_value("User-Agent"),
                        request.has_header("Content-Length")};
  });
  // matches[1] holds the digits the pattern captured, so /status/418?body=x answers 418 with the
  // body x.
  s.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_content(request.get_param_value("body"), "text/html");
  });
  s.Get("/bytes", [](const httplib::Request&, httplib::Response& response) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    response.set_content(bytes, "application/octet-stream");
  });
  s.Get("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "application/octet-stream");
  };
  s.Get("/echo", echo);
  s.Post("/echo", echo);
  // The answer is counted only after the sleep, so a request whose handler is still sleeping is
  // not counted yet.
  s.Get(R"(/slow/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.matches[1])));
    response.set_content("late", "text/plain");
    std::lock_guard lock(mutex_);
    ++slowAnswers_;
  });
  // The lookup uses the full request path, "/files/<name>", exactly as Serve stored it; the lock
  // keeps it from racing with Serve.
  s.Get(R"(/files/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(request.path);
    if (it == files_.end()) {
      response.status = 404;
      return;
    }
    response.status = it->second.first;
    response.set_content(it->second.second, "application/octet-stream");
  });
  s.Get("/redirect", [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect(request.get_param_value("to"));
  });
  // Binding happens before listening, so port_ is known when the constructor returns; a result of
  // 0 or less means no port could be bound.
  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind");
  // The promise becomes ready whenever listen_after_bind returns, whether listening failed or a
  // stop ended it.
  std::promise<void> ended;
  ended_ = ended.get_future();
  // The thread holds a raw pointer to the server; the destructor joins the thread before server_
  // is destroyed.
  thread_ = std::thread([server = server_.get(), ended = std::move(ended)]() mutable {
    server->listen_after_bind();
    ended.set_value();
  });
  // A stop that comes before the accept loop has begun is lost, and the join would never return.
  const auto deadline = std::chrono::steady_clock::now() + kServerDeadline;
  while (!s.is_running()) {
    // If the thread ended before the loop ran, listening failed; the thread is joined before the
    // throw, because destroying a joinable std::thread terminates the process.
    if (ended_.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) {
      thread_.join();
      throw std::runtime_error("test server could not listen");
    }
    if (std::chrono::steady_clock::now() > deadline) Abandon("did not start");
  }
}

// stop, then a bounded wait, then join: the join happens only once the loop is known to have
// returned.
HttpServer::~HttpServer() {
  server_->stop();
  if (ended_.wait_for(kServerDeadline) != std::future_status::ready) Abandon("did not stop");
  thread_.join();
}

std::string HttpServer::Url(const std::string& pathAndQuery) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

SeenRequest HttpServer::LastRequest() const {
  std::lock_guard lock(mutex_);
  return last_;
}

// A second call for the same path replaces the first.
void HttpServer::Serve(const std::string& path, std::string body, int status) {
  std::lock_guard lock(mutex_);
  files_[path] = {status, std::move(body)};
}

int HttpServer::SlowAnswersSent() const {
  std::lock_guard lock(mutex_);
  return slowAnswers_;
}

namespace {
std::unique_ptr<httplib::Server> TlsServerIn(const TempFolder& folder) {
  const std::string key = (folder.Path() / "key.pem").string();
  const std::string certificate = (folder.Path() / "cert.pem").string();
  RunOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
  return std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
}
}  // namespace

// The base is built first, from the parameter `folder`; folder_ takes it over afterwards, and
// certificatePem_, declared after folder_, can then read through it.
HttpsServer::HttpsServer(std::shared_ptr<TempFolder> folder)
    : HttpServer(TlsServerIn(*folder), "https"),
      folder_(std::move(folder)),
      certificatePem_(ReadFile(folder_->Path() / "cert.pem")) {}

// Listens with a backlog of 16 but never accepts: the kernel completes connections, so clients
// connect and send, then wait for an answer that never comes.
SilentServer::SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  port_ = BindLoopback(fd_);
  ::listen(fd_, 16);
}

SilentServer::~SilentServer() { ::close(fd_); }

std::string SilentServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

StreamingServer::StreamingServer(Answer answer)
    : answer_(std::move(answer)), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  port_ = BindLoopback(fd_);
  ::listen(fd_, 16);
  // The future is taken before the thread starts, because Serve may set the promise at any time.
  closed_ = closedPromise_.get_future();
  thread_ = std::thread([this] { Serve(); });
}

StreamingServer::~StreamingServer() {
  // With stopping_ set, every Ready in Serve returns false within about 20 ms, so the join returns
  // even while a client holds the connection.
  stopping_ = true;
  thread_.join();
  ::close(fd_);
}

std::string StreamingServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }

std::string StreamingServer::RequestHead() const {
  std::lock_guard lock(mutex_);
  return requestHead_;
}

// Ready only once Serve has set the promise, which it does not do when the server was stopping.
bool StreamingServer::ClientClosed() { return closed_.wait_for(kServerDeadline) == std::future_status::ready; }

namespace {
// Waits for `events` on `fd` in short slices, so that a stopping server never blocks.
bool Ready(int fd, short events, const std::atomic<bool>& stopping) {
  // Polls 20 ms at a time and checks the flag between polls; an error or hang-up also makes poll
  // return above 0, so the recv or send that follows sees it.
  while (!stopping) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, 20);
    if (n > 0) return true;
  }
  return false;
}
}  // namespace

void StreamingServer::Serve() {
  // Only one connection is ever served.
  if (!Ready(fd_, POLLIN, stopping_)) return;
  const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  std::string head;
  char buffer[4096];
  // recv may read past the blank line, so the stored head can include the start of a request body.
  while (head.find("\r\n\r\n") == std::string::npos && Ready(client, POLLIN, stopping_)) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    requestHead_ = head;
  }
  const std::string answerHead = answer_.head + "\r\n\r\n";
  if (::send(client, answerHead.data(), answerHead.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answerHead.size()) &&
      SendBody(client)) {
    // Everything is out: the client closes once it has read it, or the server's end comes first.
    ::shutdown(client, SHUT_WR);
    // Drains until the client's end of file or an error, so that the server closes only after the
    // client has.
    while (Ready(client, POLLIN, stopping_) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
  }
  // Set only when the exchange ended by itself; Serve runs once, so the promise is set at most
  // once.
  if (!stopping_) closedPromise_.set_value();
  ::close(client);
}

// False once the client has closed the connection or the server stops.
bool StreamingServer::SendBody(int client) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const std::string& body = answer_.body;
  size_t offset = 0;
  while (answer_.endless || offset < body.size()) {
    if (answer_.bytesPerSecond > 0) {
      // Each slice waits until the time due for the bytes already sent: at 1000 B/s with 2500
      // sent, it waits until 2.5 s after start. sent_ keeps counting across the laps of an endless
      // body.
      const auto due = start + std::chrono::microseconds(sent_ * 1000000 / answer_.bytesPerSecond);
      std::this_thread::sleep_until(due);
    }
    if (!Ready(client, POLLOUT, stopping_)) return false;
    // At most 64 KiB per send, so the pacing and the stop check run between slices.
    const size_t slice = std::min<size_t>(body.size() - offset, 64 << 10);
    const ssize_t n = ::send(client, body.data() + offset, slice, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent_ += static_cast<uint64_t>(n);
    offset += static_cast<size_t>(n);
    // An endless body starts again from its first byte.
    if (answer_.endless && offset == body.size()) offset = 0;
  }
  return true;
}

std::string GzipOfZeros(uint64_t zeros) {
  z_stream stream{};
  // windowBits 15+16 makes zlib write a gzip wrapper; zeros of 0 still gives a complete, empty
  // gzip stream, since the first piece is then sent with Z_FINISH.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  std::string in(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  uint64_t left = zeros;
  int flush = Z_NO_FLUSH;
  do {
    // The same 1 MiB of zeros is fed again for each piece: 3 MiB takes three pieces, the last one
    // with Z_FINISH.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
    left -= piece;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(piece);
    // Output is drained until deflate leaves room in the buffer, which means it has consumed all
    // of its input or finished.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

namespace {
// The last of the three numbers in a file of /proc/sys/net/ipv4 (minimum, default, maximum).
uint64_t LargestOf(const char* setting) {
  std::ifstream file(std::string("/proc/sys/net/ipv4/") + setting);
  uint64_t least = 0, usual = 0, largest = 0;
  // Throws when the file is missing or holds fewer than three numbers.
  if (!(file >> least >> usual >> largest)) throw std::runtime_error(std::string("cannot read ") + setting);
  return largest;
}
}  // namespace

uint64_t LoopbackBytesInFlight() { return LargestOf("tcp_rmem") + LargestOf("tcp_wmem"); }

// Binds a free port and closes the socket without listening, so nothing listens there afterwards.
std::string RefusedUrl() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int port = BindLoopback(fd);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace testsupport
