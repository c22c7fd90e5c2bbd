#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

// A failure the platform reports: a number and a message.
struct RuntimeException {
  int64_t ErrorNumber = 0;
  std::string Message;
};

// The body of a response; none when it could not be held in memory.
using ByteBlock = std::unique_ptr<std::string>;

// An asynchronous HTTP(S) request. Create it on the main thread with std::make_shared; it may
// be set up and sent from a worker thread. Each Send is answered by exactly one event, on the
// main event loop, unless the request is disconnected first: the page (any HTTP status) or an
// error (no answer, a broken transfer, a TLS certificate or host name that fails verification,
// a redirect from https to http, a body over kMaxBodyBytes). No content encoding is asked for,
// so a body arrives as the server's bytes. A request in flight keeps its socket alive until its
// event has been delivered.
class HTTPSocket : public std::enable_shared_from_this<HTTPSocket> {
 public:
  // The largest response body held: any option archive fits, and a machine can hold it.
  static constexpr uint64_t kMaxBodyBytes = uint64_t{2} << 30;

  HTTPSocket();
  virtual ~HTTPSocket();
  HTTPSocket(const HTTPSocket&) = delete;
  HTTPSocket& operator=(const HTTPSocket&) = delete;

  void SetRequestHeader(const std::string& name, const std::string& value);
  // The body of the next request, sent as is, with its Content-Type.
  void SetRequestContent(const std::string& data, const std::string& mimeType);
  // Returns at once; the URL is UTF-8 text.
  void Send(const std::string& method, const std::string& url);
  // Main thread, after Send has returned: ends the request without its event and releases what
  // it received at once. Nothing when its event has come.
  void Disconnect();

 protected:
  virtual void Event_PageReceived(const std::string& url, int64_t httpStatus, ByteBlock content);
  virtual void Event_Error(const RuntimeException& error);
  // On the main event loop whenever body bytes have arrived; `total` is -1 when not announced.
  virtual void Event_ReceiveProgress(int64_t received, int64_t total);

 private:
  friend class HTTPDispatcher;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::pair<std::string, std::string>> content_;  // bytes, MIME type
};

namespace detail {
// Ends every transfer without its event and frees the network objects; before the toolkit goes.
void ShutDownNetwork();
}  // namespace detail

}  // namespace fw
