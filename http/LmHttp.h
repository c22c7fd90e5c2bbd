#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"
#include "framework/net/HTTPSocket.h"

// One HTTP request: its two event handlers record the outcome, which the wait and the blocking
// call read on the main thread. In download mode the body goes into fFile instead.
class TLmHttp : public fw::HTTPSocket {
 public:
  std::string fResponse;  // the body's bytes, "", "Exception", or in download mode an error text
  bool fDone = false;     // one of the handlers has run to its end
  bool fFileDownload = false;
  std::optional<fw::FolderItem> fFile;
  int64_t fFileLen = 0;  // body bytes written in download mode
  // Runs on the main loop whenever body bytes have arrived.
  std::function<void()> fReceiving;

 protected:
  void Event_PageReceived(const std::string& url, int64_t httpStatus, fw::ByteBlock content) override;
  void Event_Error(const fw::RuntimeException& error) override;
  void Event_ReceiveProgress(int64_t received, int64_t total) override;
};
