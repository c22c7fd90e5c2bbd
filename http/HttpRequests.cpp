#include "http/HttpRequests.h"

#include "http/HttpProgress.h"
#include "http/LmHttpThread.h"

namespace GlobalsLm {
namespace {

std::string BlockingRequest(const std::string& url, const std::string& formData, int64_t timeout) {
  TLmHttpThread worker;
  worker.fURL = url;
  worker.SetPriority(100);
  worker.fPost = formData;
  worker.Run();

  THttpProgress wait;
  wait.SetSize(0, 0);
  wait.SetTop(-100);
  wait.SetLeft(-100);
  wait.fSecond = 0;
  wait.fTimeout = timeout;
  wait.fLmHttp = worker.fLmHttp;
  worker.fLmHttp->fReceiving = [&wait] { wait.CheckTime(); };
  wait.ShowModal();
  // A wait that ended before the answer (time-out, quit) ends the request, so that a late
  // answer holds no memory and reaches nobody.
  worker.Wait();
  TLmHttp& request = *worker.fLmHttp;
  request.fReceiving = nullptr;
  if (!request.fDone) request.Disconnect();
  // Nobody reads this request object again, so its body is handed over rather than copied.
  return std::move(request.fResponse);
}

}  // namespace

std::string HttpGet(const std::string& url, int64_t timeout) { return BlockingRequest(url, "", timeout); }

std::string HttpPostNew(const std::string& url, const std::string& formData, int64_t timeout) {
  return BlockingRequest(url, formData, timeout);
}

std::string HttpPost(const std::string& url, const std::string& formData, int64_t timeout) {
  return HttpPostNew(url, formData, timeout);
}

void PostDataAppend(std::string& formData, const std::string& name, const std::string& value) {
  if (formData.empty()) {
    formData = name + "=" + value;
  } else {
    formData += "&" + name + "=" + value;
  }
}

}  // namespace GlobalsLm
