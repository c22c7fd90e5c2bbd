#pragma once
#include <memory>
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"
#include "framework/system/Thread.h"
#include "http/LmHttp.h"

// The worker of one HTTP request: its run handler sets up the request object and sends it.
// The request object is made with the worker, on the calling thread, so that the caller can
// hand it to the wait at once and the network objects stay on the main thread.
class TLmHttpThread : public fw::Thread {
 public:
  TLmHttpThread() : fLmHttp(std::make_shared<TLmHttp>()) {}
  ~TLmHttpThread() override { Wait(); }

  std::shared_ptr<TLmHttp> fLmHttp;
  std::string fURL;   // UTF-8
  std::string fPost;  // form data; "" sends a GET
  std::optional<fw::FolderItem> fFile;
  bool fFileDownload = false;

 protected:
  void Event_Run() override;
};
