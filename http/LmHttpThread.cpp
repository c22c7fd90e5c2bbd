#include "http/LmHttpThread.h"

void TLmHttpThread::Event_Run() {
  TLmHttp& request = *fLmHttp;
  request.fFileDownload = fFileDownload;
  request.fFile = fFile;
  // The bytes go out as given: the URL is taken as UTF-8 text, the form data as its body.
  if (!fPost.empty()) {
    request.SetRequestContent(fPost, "application/x-www-form-urlencoded");
    request.SetRequestHeader("User-Agent", "Pemdarix");
    request.Send("POST", fURL);
  } else {
    request.SetRequestHeader("User-Agent", "Pemdarix");
    request.Send("GET", fURL);
  }
}
