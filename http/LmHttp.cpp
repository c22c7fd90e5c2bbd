#include "http/LmHttp.h"

void TLmHttp::Event_PageReceived(const std::string&, int64_t, fw::ByteBlock content) {
  // Every completed response counts alike, whatever its status.
  if (fFileDownload) {
    // A file that cannot be written leaves the request undone; the wait ends at its time-out.
    if (!content || !fFile) return;
    fFileLen = static_cast<int64_t>(content->size());
    if (!fFile->WritePrivateFile(*content)) return;
  } else {
    // The body is taken over as bytes; only a body too large to hold has no block.
    fResponse = content ? std::move(*content) : std::string("Exception");
  }
  fDone = true;
}

void TLmHttp::Event_Error(const fw::RuntimeException& error) {
  fResponse = fFileDownload ? "Error=" + std::to_string(error.ErrorNumber) + ",Message=" + error.Message : "";
  fDone = true;
}

void TLmHttp::Event_ReceiveProgress(int64_t, int64_t) {
  if (fReceiving) fReceiving();
}
